#pragma once

#include <optional>
#include <string>
#include <vector>

// The freedesktop base folders. A variable counts only when it holds an absolute path (a relative
// one is ignored, as the convention says); otherwise the default below the home folder. Nothing
// when the home folder is unknown and the variable does not say.
namespace orvane::platform {

std::optional<std::string> xdg_data_home();    // XDG_DATA_HOME, else HOME/.local/share
std::optional<std::string> xdg_cache_home();   // XDG_CACHE_HOME, else HOME/.cache
std::optional<std::string> xdg_config_home();  // XDG_CONFIG_HOME, else HOME/.config
// XDG_RUNTIME_DIR; no default, since the system empties it when the user's last session ends,
// which no folder in the home does.
std::optional<std::string> xdg_runtime_dir();
// The absolute entries of XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::string> xdg_data_dirs();

// Whether `path` is `folder` or lies below it, component by component ("." steps and repeated
// separators ignored). A path with a ".." step is never below anything.
bool lies_under(const std::string& path, const std::string& folder);

// `path` with repeated separators and "." steps dropped; nothing when it is not absolute or takes
// a ".." step.
std::optional<std::string> normal_absolute_path(const std::string& path);

}  // namespace orvane::platform
