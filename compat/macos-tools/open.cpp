// open -a NAME                                              start an application
// open -R PATH                                              show a file in the file manager
// open -b BUNDLE-ID                                         start an application by identifier
// open x-apple.systempreferences:com.apple.settings.Storage show what uses the disk
//
// Applications are the desktop entries, named as ps names their processes: a browser by its
// product name, any other application by its entry's Name. Revealing goes through the file
// manager interface of the desktop session (org.freedesktop.FileManager1 ShowItems). Where
// nothing on this system fits, the tool says so and fails; it never opens something else.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "desktop_entries.h"
#include "launch.h"
#include "process_paths.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

constexpr std::string_view kStorageAddress = "x-apple.systempreferences:com.apple.settings.Storage";
constexpr std::string_view kSystemSettings = "com.apple.systempreferences";

// Desktop entry ids, most wanted first: what shows how the disk is used, and the settings of the
// common desktops.
constexpr std::string_view kStorageApps[] = {"org.gnome.baobab", "baobab", "org.kde.filelight",
                                             "filelight", "mate-disk-usage-analyzer"};
constexpr std::string_view kSettingsApps[] = {
    "org.gnome.Settings",    "gnome-control-center", "systemsettings",      "kdesystemsettings",
    "xfce-settings-manager", "cinnamon-settings",    "mate-control-center", "lxqt-config"};

int usage() {
  complain("open", "this stand-in runs only: open -a NAME, open -R PATH, open -b BUNDLE-ID, open " +
                       std::string(kStorageAddress));
  return kUsage;
}

bool launchable(const DesktopEntry& entry) {
  return entry.type == "Application" && !entry.hidden && !entry.terminal && !entry.exec.empty();
}

// The program of an Exec line, past "env VAR=value".
std::string_view exec_program(const std::vector<std::string>& arguments) {
  const size_t first = exec_program_index(arguments);
  return first < arguments.size() ? std::string_view(arguments[first]) : std::string_view();
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "/";
}

int launch(const DesktopEntry& entry, std::string_view what) {
  auto arguments = exec_arguments(entry.exec);
  int error = start_detached(arguments, entry.path.empty() ? home_folder() : entry.path);
  if (error == 0) return 0;
  complain("open", "could not start " + printable(what) + ": " + std::strerror(error));
  return 1;
}

const DesktopEntry* find_by_id(const std::vector<DesktopEntry>& entries, std::string_view id) {
  for (auto& entry : entries)
    if (entry.id == id && launchable(entry)) return &entry;
  return nullptr;
}

int open_application(std::string_view name) {
  auto entries = load_desktop_entries();
  // By the entry's own Name first, then by the browser it runs; entries kept out of menus last.
  const DesktopEntry* best = nullptr;
  int best_rank = 4;
  for (auto& entry : entries) {
    if (!launchable(entry)) continue;
    const auto exec = exec_arguments(entry.exec);
    auto program = exec_program(exec);
    auto product = browser_product(base_name(program));
    auto browser = linux_browser(program);
    int rank = entry.name == name                                               ? 0
               : (product && *product == name) || (browser && *browser == name) ? 1
                                                                                : -1;
    if (rank < 0) continue;
    if (entry.no_display) rank += 2;
    if (rank < best_rank) {
      best = &entry;
      best_rank = rank;
    }
  }
  if (best) return launch(*best, name);
  complain("open", "Unable to find application named '" + printable(name) + "'");
  return 1;
}

int open_first(const std::vector<std::string_view>& ids, std::string_view what,
               std::string_view missing) {
  auto entries = load_desktop_entries();
  for (auto id : ids)
    if (auto* entry = find_by_id(entries, id)) return launch(*entry, what);
  complain("open", missing);
  return 1;
}

int open_bundle(std::string_view identifier) {
  const std::string missing = "Unable to find application with identifier " + printable(identifier);
  if (identifier == kSystemSettings)
    return open_first(
        std::vector<std::string_view>(std::begin(kSettingsApps), std::end(kSettingsApps)),
        "System Settings", missing);
  // On Linux the reverse-DNS identifier of an application is its desktop entry id.
  return open_first({identifier}, identifier, missing);
}

// The absolute path of the item itself (a final symbolic link is not followed), or nothing when
// it does not exist.
std::optional<std::string> item_path(std::string_view given) {
  std::string path(given);
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return std::nullopt;
    path = std::string(cwd) + "/" + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  size_t slash = path.rfind('/');
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  const bool whole = name.empty() || name == "." || name == "..";
  char* resolved = ::realpath((whole ? path : folder).c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string canonical(resolved);
  std::free(resolved);
  if (whole) return canonical;
  return (canonical == "/" ? "" : canonical) + "/" + name;
}

// A file URI with every byte but the unreserved ones and '/' percent-encoded, so that it is one
// plain word for the bus call below whatever the file is called.
std::string file_uri(std::string_view path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/')
      uri.push_back(static_cast<char>(c));
    else
      appendf(uri, "%%%02X", c);
  }
  return uri;
}

int reveal(std::string_view given) {
  auto path = item_path(given);
  if (!path) {
    complain("open", "The file " + printable(given) + " does not exist.");
    return 1;
  }
  Finished call = run_and_wait(
      {"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
       "--object-path", "/org/freedesktop/FileManager1", "--method",
       "org.freedesktop.FileManager1.ShowItems", "['" + file_uri(*path) + "']", "''"});
  if (call.succeeded) return 0;
  std::string reason;
  if (call.error)
    reason = std::string("gdbus: ") + std::strerror(call.error);
  else
    reason = call.error_output.substr(0, call.error_output.find('\n'));
  if (reason.empty()) reason = "the file manager did not answer";
  complain("open", "no file manager could show " + printable(*path) + ": " + printable(reason));
  return 1;
}

}  // namespace

int run_open(const Arguments& arguments) {
  if (arguments.size() == 1 && arguments[0] == kStorageAddress)
    return open_first(
        std::vector<std::string_view>(std::begin(kStorageApps), std::end(kStorageApps)), "Storage",
        "No application knows how to open URL " + std::string(kStorageAddress));
  if (arguments.size() != 2 || arguments[1].empty()) return usage();
  if (arguments[0] == "-a") return open_application(arguments[1]);
  if (arguments[0] == "-R") return reveal(arguments[1]);
  if (arguments[0] == "-b") return open_bundle(arguments[1]);
  return usage();
}

}  // namespace compat
