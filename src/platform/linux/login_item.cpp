#include "platform/login_item.h"

#include "platform/folder_files.h"
#include "platform/user_folders.h"
#include "util/utf8.h"

namespace orvane::platform {
namespace {

// A freedesktop autostart entry in the autostart folder.
constexpr const char* kAutostartEntryName = "orvane.desktop";

// Characters that may stand in an Exec argument without quotes; anything else (the reserved
// characters, non-ASCII) makes the argument quoted.
bool needs_no_quotes(const std::string& argument) {
  for (unsigned char c : argument) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  return !argument.empty();
}

// One argument of an Exec line, by the Exec key's own rules: quoted in whole, with '"', '`', '$'
// and '\' escaped by a backslash; a literal '%' is written "%%", inside quotes too.
std::string exec_quoted(const std::string& argument) {
  if (needs_no_quotes(argument)) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// A string value of a key file: a backslash is written "\\", and a leading space "\s" so the
// reader does not drop it. Line breaks and other controls never get here.
std::string key_file_string(const std::string& value) {
  std::string escaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      escaped += "\\\\";
    } else if (value[i] == ' ' && i == 0) {
      escaped += "\\s";
    } else {
      escaped += value[i];
    }
  }
  return escaped;
}

}  // namespace

std::optional<std::string> login_item_folder() {
  return autostart_folder();
}

Result<std::string> login_item_entry(const std::string& program_path) {
  if (program_path.empty() || describe_invalid_utf8(program_path)) {
    return Failure{"Orvane cannot start at login from a folder whose name is not valid text."};
  }
  for (unsigned char c : program_path) {
    if (c < 0x20 || c == 0x7f) {
      return Failure{
          "Orvane cannot start at login from a folder whose name holds a line break or another "
          "control character."};
    }
  }
  // GLib looks the program of an Exec line up before it turns "%%" into '%', so it refuses an
  // entry whose program path holds one. With env as the program the entry stays valid there too,
  // and env starts the path once every desktop has expanded it. env would take a word with '='
  // for a variable, so such a path cannot go this way.
  std::string exec = exec_quoted(program_path);
  if (program_path.find('%') != std::string::npos) {
    if (program_path.find('=') != std::string::npos) {
      return Failure{
          "Orvane cannot start at login from a folder whose name holds both \"%\" and \"=\"."};
    }
    exec = "/usr/bin/env " + exec;
  }
  // The same entry the package installs as its template, for the program running now. TryExec
  // makes desktops skip the entry once that program is gone (a removed or moved build).
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Orvane\n"
         "Comment=Shows this computer's health score in the status area\n"
         "TryExec=" +
         key_file_string(program_path) +
         "\n"
         "Exec=" +
         key_file_string(exec) +
         "\n"
         "Icon=orvane\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool has_login_item(const UniqueFd& folder) {
  return has_regular_file(folder, kAutostartEntryName);
}

Status set_start_at_login(const UniqueFd& folder, bool on, const std::string& program_path) {
  if (!on) return remove_file(folder, kAutostartEntryName);
  auto entry = login_item_entry(program_path);
  if (!entry) return Failure{entry.error()};
  return write_file_atomically(folder, kAutostartEntryName, entry.value(), 0644);
}

}  // namespace orvane::platform
