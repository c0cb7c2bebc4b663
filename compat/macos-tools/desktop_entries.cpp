/*
 * Builds, from the freedesktop desktop entries installed for this user and the system, a map from
 * keys that identify a running program to the name of the application entry that starts it.
 * load_desktop_entries walks the application folders in precedence order, collects .desktop files
 * up to two folders deep and parses the first file seen for each id. DesktopApps::load filters
 * those entries and hands each Exec value to add_exec. add_exec splits the value with
 * exec_arguments, skips an env prefix and registers flatpak, executable, script and file-name keys
 * through add. find answers lookups against that single map.
 */
#include "desktop_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "proc_readers.h"
#include "text.h"

namespace compat {
namespace {

// realpath allocates the result with malloc when given nullptr, so it is copied and freed here; a
// path that does not exist yields nullopt.
std::optional<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A program named as in an Exec line: a path as it stands, a bare name through PATH.
std::optional<std::string> resolve_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  // A relative path such as "./run" is resolved against the current working folder, not the
  // entry's Path field.
  if (program.find('/') != std::string::npos) return canonical(program);
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to the usual system folders; empty segments such as "a::b"
  // are skipped below.
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (auto folder : split(folders, ':')) {
    if (folder.empty()) continue;
    std::string candidate = std::string(folder) + "/" + program;
    // The first executable regular file wins, and it is canonicalised so a symlink like
    // /usr/bin/app is keyed by its real target.
    if (is_executable_file(candidate)) return canonical(candidate);
  }
  return std::nullopt;
}

bool starts_with_shebang(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char start[2] = {};
  ssize_t got = ::read(fd, start, sizeof start);
  ::close(fd);
  // Only the first two bytes are read, so a file shorter than two bytes is never taken as a
  // script.
  return got == 2 && start[0] == '#' && start[1] == '!';
}

// The general escapes of desktop-entry string values.
std::string unescape_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end is copied as it stands.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      default:
        // Unknown escapes, including "\\\\", are passed through unchanged with their backslash,
        // leaving them for exec_arguments to interpret inside quotes.
        out.push_back('\\');
        out.push_back(next);
        break;
    }
  }
  return out;
}

DesktopEntry read_entry(std::string_view text) {
  DesktopEntry fields;
  bool in_main_group = false;
  for (auto line : split(text, '\n')) {
    // Lines are cut at '\n' only, so a CRLF file leaves '\r' on each line; it is trimmed here
    // before any comparison.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Only keys inside the [Desktop Entry] group are read; any later group switches reading off
      // until that header appears again.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    auto key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    auto value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // A key repeated in the group overwrites the earlier value; Type is stored without unescaping.
    if (key == "Type")
      fields.type = value;
    else if (key == "Name")
      fields.name = unescape_value(value);
    else if (key == "Exec")
      fields.exec = unescape_value(value);
    else if (key == "Path")
      fields.path = unescape_value(value);
    else if (key == "Terminal")
      fields.terminal = value == "true";
    else if (key == "Hidden")
      fields.hidden = value == "true";
    else if (key == "NoDisplay")
      fields.no_display = value == "true";
  }
  return fields;
}

std::string home_folder() {
  // HOME takes precedence over the password database; an empty result makes the callers skip every
  // home-based folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// Folders in order of precedence: the user's own entries override the system's.
std::vector<std::string> application_folders() {
  std::vector<std::string> folders;
  // Duplicates keep their first, higher-precedence position, so a folder named by both
  // XDG_DATA_DIRS and the fixed list below is read only once.
  auto add = [&](const std::string& folder) {
    for (auto& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  std::string home = home_folder();
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home)
    add(std::string(data_home) + "/applications");
  else if (!home.empty())
    add(home + "/.local/share/applications");
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
  for (auto dir : split(dirs, ':'))
    if (!dir.empty()) add(std::string(dir) + "/applications");
  // The flatpak and snap export folders come after the XDG ones, so an entry in a regular data
  // folder wins over an exported one with the same id.
  if (!home.empty()) add(home + "/.local/share/flatpak/exports/share/applications");
  add("/var/lib/flatpak/exports/share/applications");
  add("/var/lib/snapd/desktop/applications");
  return folders;
}

struct EntryFile {
  std::string path;
  std::string id;
};

// `prefix` is the id prefix of the folder: its path below the applications folder, '-' ended.
void collect_entry_files(const std::string& folder, const std::string& prefix, int depth,
                         std::vector<EntryFile>& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    // The length must exceed 8, so a file named just ".desktop" is ignored; example:
    // "kde/foo.desktop" under prefix "" gives id "kde-foo".
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
      files.push_back({path, prefix + name.substr(0, name.size() - 8)});
    } else if (depth < 2) {
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) subfolders.push_back(name);
    }
  }
  ::closedir(dir);
  // Recursion happens after closedir, so only one directory handle is open at a time however deep
  // the walk goes.
  for (auto& subfolder : subfolders)
    collect_entry_files(folder + "/" + subfolder, prefix + subfolder + "-", depth + 1, files);
}

}  // namespace

std::string flatpak_key(std::string_view app_id) {
  return "flatpak:" + std::string(app_id);
}
std::string executable_key(std::string_view path) {
  return "exe:" + std::string(path);
}
std::string script_key(std::string_view path) {
  return "script:" + std::string(path);
}
std::string file_name_key(std::string_view name) {
  return "name:" + std::string(name);
}

bool is_interpreter(std::string_view file_name) {
  // python3.11 and perl5.36 are the same interpreters as python and perl.
  while (!file_name.empty() &&
         ((file_name.back() >= '0' && file_name.back() <= '9') || file_name.back() == '.'))
    file_name.remove_suffix(1);
  static constexpr std::string_view kInterpreters[] = {"python", "perl", "ruby",  "node", "nodejs",
                                                       "gjs",    "sh",   "bash",  "dash", "zsh",
                                                       "lua",    "php",  "tclsh", "wish"};
  for (auto known : kInterpreters)
    if (file_name == known) return true;
  return false;
}

std::vector<DesktopEntry> load_desktop_entries() {
  std::vector<DesktopEntry> entries;
  std::unordered_set<std::string> seen;
  for (auto& folder : application_folders()) {
    std::vector<EntryFile> files;
    collect_entry_files(folder, "", 0, files);
    for (auto& file : files) {
      // The id is marked seen before the file is read, so an unreadable file still shadows entries
      // with the same id in later folders.
      if (!seen.insert(file.id).second) continue;
      auto text = read_file(file.path);
      if (!text) continue;
      auto entry = read_entry(*text);
      entry.id = file.id;
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

// Arguments are separated by spaces, double quotes group, and inside quotes a backslash escapes
// the next character.
std::vector<std::string> exec_arguments(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        current.push_back(exec[++i]);
      } else {
        current.push_back(c);
      }
    } else if (c == '"') {
      // A quote starts a word even when nothing follows, so `""` yields one empty argument, and
      // `a"b c"` joins into the single argument "ab c".
      quoted = in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) arguments.push_back(std::move(current));
      current.clear();
      in_word = false;
    } else {
      current.push_back(c);
      in_word = true;
    }
  }
  if (in_word) arguments.push_back(std::move(current));
  std::vector<std::string> kept;
  for (auto& argument : arguments) {
    // Only whole two-character arguments are field codes: "%U" is dropped, "%%" becomes "%", but
    // "--file=%f" is kept unchanged.
    if (argument.size() == 2 && argument[0] == '%') {
      if (argument[1] == '%') kept.emplace_back("%");
      continue;
    }
    kept.push_back(std::move(argument));
  }
  return kept;
}

size_t exec_program_index(const std::vector<std::string>& arguments) {
  size_t first = 0;
  if (first < arguments.size() && base_name(arguments[first]) == "env") {
    ++first;
    // Example: "env FOO=1 -i app %U" splits into env, FOO=1, -i, app, and the index returned is 3;
    // "env" alone returns 1, equal to the size.
    while (first < arguments.size() &&
           (arguments[first].find('=') != std::string::npos || arguments[first][0] == '-'))
      ++first;
  }
  return first;
}

DesktopApps DesktopApps::load() {
  DesktopApps apps;
  for (auto& entry : load_desktop_entries()) {
    // NoDisplay entries are still added, because add lets any shown entry later replace them.
    if (entry.type != "Application" || entry.name.empty() || entry.exec.empty()) continue;
    if (entry.terminal || entry.hidden) continue;
    apps.add_exec(entry.exec, entry.name, entry.no_display);
  }
  return apps;
}

void DesktopApps::add_exec(std::string_view exec, const std::string& name, bool no_display) {
  auto arguments = exec_arguments(exec);
  const size_t first = exec_program_index(arguments);
  if (first >= arguments.size()) return;
  const std::string& program = arguments[first];
  auto program_name = base_name(program);

  // Example: "flatpak run --branch=stable org.x.App" skips options after "run" and registers
  // "flatpak:org.x.App"; without "run" or an app id nothing is added.
  if (program_name == "flatpak") {
    bool after_run = false;
    for (size_t i = first + 1; i < arguments.size(); ++i) {
      if (!after_run) {
        after_run = arguments[i] == "run";
      } else if (arguments[i][0] != '-') {
        add(flatpak_key(arguments[i]), name, no_display);
        return;
      }
    }
    return;
  }

  // For interpreters, only the first non-option argument is tried as the script; if it does not
  // resolve, nothing is registered for this entry.
  if (is_interpreter(program_name)) {
    for (size_t i = first + 1; i < arguments.size(); ++i) {
      if (arguments[i][0] == '-') continue;
      if (auto script = resolve_program(arguments[i])) {
        add(script_key(*script), name, no_display);
        // Both the canonical script path and its bare file name are keyed, so a process found only
        // by name still matches.
        add(file_name_key(base_name(*script)), name, no_display);
      }
      return;
    }
    return;
  }

  auto resolved = resolve_program(program);
  if (!resolved) return;
  add(executable_key(*resolved), name, no_display);
  // A script started directly shows up as its interpreter running it.
  if (starts_with_shebang(*resolved)) add(script_key(*resolved), name, no_display);
  // The name as written in Exec is keyed even if the canonical path ends differently, e.g. Exec
  // "foo" resolving to /opt/foo/foo-bin adds both "name:foo" and "name:foo-bin".
  add(file_name_key(program_name), name, no_display);
  if (base_name(*resolved) != program_name)
    add(file_name_key(base_name(*resolved)), name, no_display);
}

void DesktopApps::add(const std::string& key, const std::string& name, bool no_display) {
  // try_emplace leaves an existing key in place, so the entry read first, from the
  // higher-precedence folder, keeps its name.
  auto [it, inserted] = apps_.try_emplace(key, App{name, no_display});
  // Earlier folders win, except that an entry shown in menus beats a hidden helper entry.
  if (!inserted && it->second.no_display && !no_display) it->second = App{name, no_display};
}

const std::string* DesktopApps::find(const std::string& key) const {
  auto it = apps_.find(key);
  // The pointer refers into the map and stays valid only until the map is changed.
  return it == apps_.end() ? nullptr : &it->second.name;
}

}  // namespace compat
