#pragma once

#include <optional>
#include <string>

// Where the user's own files of Orvane live. Both follow the freedesktop base-directory rules: the
// variable when it holds an absolute path, otherwise the home folder's default; none without a
// usable home folder. On macOS both would be the Application Support folder.
namespace orvane::platform {

// $XDG_DATA_HOME/orvane, or HOME/.local/share/orvane.
std::optional<std::string> data_folder();

// $XDG_CONFIG_HOME/orvane, or HOME/.config/orvane.
std::optional<std::string> config_folder();

// The folder of login items: $XDG_CONFIG_HOME/autostart, or HOME/.config/autostart.
std::optional<std::string> autostart_folder();

// $XDG_RUNTIME_DIR/orvane: what lasts only while the user is logged in. None when the variable
// does not hold an absolute path.
std::optional<std::string> runtime_folder();

// The absolute path of this running program; empty when the system does not say.
std::string own_program_path();

}  // namespace orvane::platform
