#include "platform/user_folders.h"

#include "platform/system_calls.h"
#include "platform/xdg_base_dirs.h"

namespace orvane::platform {
namespace {

// `name` below the base folder `base`, when there is one.
std::optional<std::string> below(const std::optional<std::string>& base, const char* name) {
  if (!base) return std::nullopt;
  return *base + "/" + name;
}

}  // namespace

std::optional<std::string> data_folder() {
  return below(xdg_data_home(), "orvane");
}

std::optional<std::string> config_folder() {
  return below(xdg_config_home(), "orvane");
}

std::optional<std::string> own_cache_folder() {
  return below(xdg_cache_home(), "orvane");
}

std::optional<std::string> autostart_folder() {
  return below(xdg_config_home(), "autostart");
}

std::optional<std::string> runtime_folder() {
  return below(xdg_runtime_dir(), "orvane");
}

std::string own_program_path() {
  // A program replaced while it runs (a package upgrade) is named by the path it was started
  // from, so the login item starts the program now there.
  return executable_path().value_or(std::string());
}

}  // namespace orvane::platform
