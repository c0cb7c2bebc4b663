#pragma once

// Installed desktop applications (freedesktop desktop entries), so that their processes can be
// shown the way macOS shows a process inside an application bundle.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace compat {

// One desktop entry file, as far as these tools need it.
struct DesktopEntry {
  std::string id;    // the file's path below its applications folder, '/' as '-', no ".desktop"
  std::string type;  // "Application" for programs
  std::string name;  // the unlocalised Name
  std::string exec;  // Exec, with the general escapes undone
  std::string path;  // Path: the folder to start the program in; may be empty
  bool terminal = false, hidden = false, no_display = false;
};

// The entries of the current user's folders and the system's (XDG data folders, flatpak and snap
// exports), in order of precedence; of several with the same id only the first counts, so a
// user's own entry (even a Hidden one) replaces the system's.
std::vector<DesktopEntry> load_desktop_entries();

// The program and its arguments from an Exec value; field codes (%f, %U, ...) are dropped.
std::vector<std::string> exec_arguments(std::string_view exec);

// Where the program stands in those arguments, past "env VAR=value ..."; arguments.size() when
// there is none.
size_t exec_program_index(const std::vector<std::string>& arguments);

// What ties a running process to a desktop entry. Each form is tried from the most to the least
// specific: the flatpak app id, the canonical path of the executable or of the script an
// interpreter runs, and last the bare file name (a wrapper script that execs the real program
// usually shares its name).
std::string flatpak_key(std::string_view app_id);
std::string executable_key(std::string_view canonical_path);
std::string script_key(std::string_view canonical_path);
std::string file_name_key(std::string_view file_name);

// Shells and language runtimes: the program they run is their first non-option argument.
bool is_interpreter(std::string_view file_name);

class DesktopApps {
 public:
  // Reads the entries of the current user's folders and the system's (XDG data folders, flatpak
  // and snap exports). Entries that run in a terminal or are hidden are left out: their
  // processes are command-line programs, not applications.
  static DesktopApps load();

  // Adds one entry's `Exec` value under `name` (as the entry's unlocalised Name).
  void add_exec(std::string_view exec, const std::string& name, bool no_display);

  // The application name registered under `key`, if any.
  const std::string* find(const std::string& key) const;

 private:
  struct App {
    std::string name;
    bool no_display = false;
  };
  void add(const std::string& key, const std::string& name, bool no_display);

  std::unordered_map<std::string, App> apps_;
};

}  // namespace compat
