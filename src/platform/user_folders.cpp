#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"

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

std::string own_program_path() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace orvane::platform
