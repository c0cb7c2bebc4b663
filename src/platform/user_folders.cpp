#include "platform/user_folders.h"

#include <cstdlib>

#include "platform/platform.h"
#include "platform/system_calls.h"

namespace orvane::platform {
namespace {

// The variable when it is an absolute path (a relative one is ignored, as the rules ask), else
// the home folder joined with `fallback`.
std::optional<std::string> base_folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::string(value);
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home + "/" + fallback;
}

}  // namespace

std::optional<std::string> data_folder() {
  auto base = base_folder("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base + "/orvane";
}

std::optional<std::string> config_folder() {
  auto base = base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base + "/orvane";
}

std::optional<std::string> autostart_folder() {
  auto base = base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base + "/autostart";
}

std::optional<std::string> runtime_folder() {
  // No default: the folder's point is that the system empties it when the user's last session
  // ends, which no folder in the home does.
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value) + "/orvane";
}

std::string own_program_path() {
  // A program replaced while it runs (a package upgrade) is named by the path it was started
  // from, so the login item starts the program now there.
  return executable_path().value_or(std::string());
}

}  // namespace orvane::platform
