/*
 * Finds the window program's executable and turns the linger setting's text into a duration.
 */
#include "shell/window_program.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/system_calls.h"

namespace orvane {

std::optional<std::string> find_window_program() {
  // An empty variable counts as unset and falls through to the search.
  if (const char* given = std::getenv("ORVANE_WINDOW_PROGRAM"); given != nullptr && *given) {
    return std::string(given);
  }
  const auto executable = platform::executable_path();
  if (!executable) return std::nullopt;
  const std::filesystem::path program(*executable);
  // The running program's own folder is tried before ../libexec/orvane; the first executable
  // candidate wins.
  for (const auto& candidate :
       {program.parent_path() / kWindowProgramName,
        program.parent_path().parent_path() / "libexec" / "orvane" / kWindowProgramName}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

std::chrono::milliseconds window_linger(const char* setting) {
  constexpr int kMaxSeconds = 24 * 60 * 60;
  if (setting == nullptr) return kDefaultWindowLinger;
  const char* end = setting + std::strlen(setting);
  int seconds = 0;
  auto [stop, error] = std::from_chars(setting, end, seconds);
  // Refuses empty text, trailing characters, negatives and anything over a day. Example: "45"
  // gives 45 s, while "45s" gives the 30 s default.
  if (error != std::errc() || stop != end || stop == setting || seconds < 0 ||
      seconds > kMaxSeconds) {
    return kDefaultWindowLinger;
  }
  return std::chrono::seconds(seconds);
}

}  // namespace orvane
