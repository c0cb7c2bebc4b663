#pragma once

#include <optional>
#include <string>

// Where the user's own files of Orvane live. Each is below a freedesktop base folder, by the one
// rule of xdg_base_dirs.h: the variable when it holds an absolute path, otherwise the home
// folder's default; none without a usable home folder. On macOS they would be the Application
// Support and Caches folders.
namespace orvane::platform {

// $XDG_DATA_HOME/orvane, or HOME/.local/share/orvane.
std::optional<std::string> data_folder();

// $XDG_CONFIG_HOME/orvane, or HOME/.config/orvane.
std::optional<std::string> config_folder();

// $XDG_CACHE_HOME/orvane, or HOME/.cache/orvane: what can be made again (the web view's caches).
std::optional<std::string> own_cache_folder();

// The folder of login items: $XDG_CONFIG_HOME/autostart, or HOME/.config/autostart.
std::optional<std::string> autostart_folder();

// $XDG_RUNTIME_DIR/orvane: what lasts only while the user is logged in. None when the variable
// does not hold an absolute path.
std::optional<std::string> runtime_folder();

// The absolute path of this running program; empty when the system does not say.
std::string own_program_path();

}  // namespace orvane::platform
