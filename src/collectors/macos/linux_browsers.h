#pragma once

// The linux layout's browsers: told apart by the program a process runs and its command line (the
// kernel's short process name is cut at 15 bytes and says too little), whether the browser came as
// a package, a Flatpak or a Snap.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "models/system_snapshot.h"

namespace orvane {

// One line of `ps -axo pid=,ppid=,user=,args=`.
struct CommandLine {
  int pid = 0;     // 0 when the line gave none
  int parent = 0;  // 0 when the line gave none
  std::string user;
  std::string arguments;  // the whole command line, its first word the program's path
};

// One record per line with at least four columns, in output order.
std::vector<CommandLine> read_command_lines(std::string_view ps_output);

struct BrowserRole {
  std::string_view name;  // "Firefox", "Chromium", "Google Chrome", "Microsoft Edge", "Brave",
                          // "Vivaldi", "Opera" or "GNOME Web"
  bool renderer = false;  // a Firefox content process or a Chromium-family renderer
};

// The browser a command line belongs to by its own program and words, or nothing. Web engine
// helpers (WebKitWebProcess and the like) are nobody's by themselves: see collect_linux_browsers.
std::optional<BrowserRole> browser_role(std::string_view arguments);

// Every name browser_role gives, for the care actions that may act on them.
bool is_linux_browser_name(std::string_view name);

struct LinuxBrowsers {
  BrowserHealthSnapshot health;  // largest memory first
  std::set<int> browser_pids;    // every process counted into a browser
};

// The browsers among `processes` (memory, processor and age), their roles read from `lines` of the
// same ids. A web engine helper belongs to the program that started it (through a sandbox
// launcher): GNOME Web's web processes are its renderers; other programs' helpers are no browser's.
// Both lists are expected to hold only the processes to consider (one account's).
LinuxBrowsers collect_linux_browsers(const std::vector<ProcessInfo>& processes,
                                     const std::vector<CommandLine>& lines);

}  // namespace orvane
