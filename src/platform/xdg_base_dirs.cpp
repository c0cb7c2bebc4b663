/*
 * Resolves the freedesktop base folders from the environment and compares or normalizes absolute
 * paths step by step. absolute_variable accepts an environment value only when it starts with '/',
 * and base_folder falls back to a folder below home_folder(). steps splits a path on '/' with
 * split_nonempty and erases "." parts, and both lies_under and normal_absolute_path work on that
 * list, so "/a//./b" and "/a/b" give the same steps.
 */
#include "platform/xdg_base_dirs.h"

#include <cstdlib>

#include "platform/platform.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

// An unset variable and an empty or relative value both give nothing, so the caller falls through
// to its own default.
std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> base_folder(const char* variable, const char* below_home) {
  if (auto value = absolute_variable(variable)) return value;
  auto home = home_folder();
  if (!home) return std::nullopt;
  std::string folder = *home;
  // Adds a separator only when home lacks one, so "/home/u" and "/home/u/" both give
  // "/home/u/.cache".
  if (!folder.ends_with('/')) folder += '/';
  folder += below_home;
  return folder;
}

std::vector<std::string_view> steps(std::string_view path) {
  std::vector<std::string_view> parts = split_nonempty(path, '/');
  std::erase(parts, ".");
  return parts;
}

}  // namespace

std::optional<std::string> xdg_data_home() {
  return base_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> xdg_cache_home() {
  return base_folder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> xdg_config_home() {
  return base_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> xdg_runtime_dir() {
  return absolute_variable("XDG_RUNTIME_DIR");
}

std::vector<std::string> xdg_data_dirs() {
  std::vector<std::string> folders;
  if (const char* value = std::getenv("XDG_DATA_DIRS")) {
    // Relative entries are dropped one by one: "rel:/opt/share" gives just "/opt/share".
    for (std::string_view folder : split_nonempty(value, ':')) {
      if (folder.starts_with('/')) folders.emplace_back(folder);
    }
  }
  // The defaults replace the list only when no absolute entry is left, including when the variable
  // is unset.
  if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
  return folders;
}

// Compares step lists, not text: "/a/./b//c" lies under "/a/b", but "/ab" does not lie under "/a"
// because "ab" != "a". A path equal to the folder counts, because equal step counts pass the size
// check.
bool lies_under(const std::string& path, const std::string& folder) {
  const auto parts = steps(path);
  const auto folder_parts = steps(folder);
  for (std::string_view part : parts) {
    if (part == "..") return false;
  }
  for (std::string_view part : folder_parts) {
    if (part == "..") return false;
  }
  // Comes after the ".." scans, but a relative path or folder still always gives false.
  if (!path.starts_with('/') || !folder.starts_with('/')) return false;
  if (parts.size() < folder_parts.size()) return false;
  for (size_t i = 0; i < folder_parts.size(); ++i) {
    if (parts[i] != folder_parts[i]) return false;
  }
  return true;
}

std::optional<std::string> normal_absolute_path(const std::string& path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::string normal;
  for (std::string_view part : steps(path)) {
    if (part == "..") return std::nullopt;
    normal += '/';
    normal += part;
  }
  // Only a path with no steps, such as "/" or "/./", leaves the string empty, and it normalizes to
  // the root.
  if (normal.empty()) normal = "/";
  return normal;
}

}  // namespace orvane::platform
