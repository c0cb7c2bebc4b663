#include "history/autostart.h"

#include "util/utf8.h"

namespace orvane {
namespace {

// One argument of an Exec line: quoted, with the characters the format reserves escaped, then
// the backslashes escaped once more for the key file itself; a percent sign is doubled.
std::string exec_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Result<std::string> autostart_entry(const std::string& program_path) {
  if (program_path.empty() || describe_invalid_utf8(program_path)) {
    return Failure{"Orvane cannot start at login from a folder whose name is not valid text."};
  }
  for (unsigned char c : program_path) {
    if (c < 0x20 || c == 0x7f) {
      return Failure{"Orvane cannot start at login from a folder whose name holds a line break."};
    }
  }
  // The same entry the package installs as its template, for the program running now.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Orvane\n"
         "Comment=Shows this computer's health score in the status area\n"
         "Exec=" +
         exec_argument(program_path) +
         "\n"
         "Icon=orvane\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Status set_start_at_login(const FolderHandle& folder, bool on, const std::string& program_path) {
  if (!on) return remove_file(folder, kAutostartEntryName);
  auto entry = autostart_entry(program_path);
  if (!entry) return Failure{entry.error()};
  return write_file_atomically(folder, kAutostartEntryName, entry.value(), 0644);
}

}  // namespace orvane
