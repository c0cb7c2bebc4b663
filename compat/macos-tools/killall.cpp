// killall NAME
//
// Sends SIGTERM, and only SIGTERM, to this user's processes called NAME: by the kernel's name,
// by their program's file name or by the last part of the path macOS would show. A program that
// ignores SIGTERM keeps running; nothing is forced, and another user's processes are never
// touched, whoever runs this.
//
// "Finder" is the desktop's file manager. macOS starts Finder again as soon as it has ended;
// here this tool does that part too: each file manager that ended within a few seconds is started
// again as it was (same program, arguments, environment and folder), so it reopens its windows.

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "launch.h"
#include "process_table.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

// File managers that stand for Finder.
constexpr std::string_view kFileManagers[] = {"nautilus", "nemo",     "caja",    "thunar",
                                              "Thunar",   "dolphin",  "pcmanfm", "pcmanfm-qt",
                                              "spacefm",  "konqueror"};

constexpr double kRestartWait = 5.0;  // seconds a file manager gets to close

int usage() {
  complain("killall", "this stand-in runs only: killall NAME (it sends SIGTERM)");
  return kUsage;
}

bool is_file_manager(const OwnProcess& process) {
  for (auto manager : kFileManagers)
    if (process.short_name == manager ||
        (!process.executable.empty() && base_name(process.executable) == manager))
      return true;
  return false;
}

bool is_called(const OwnProcess& process, std::string_view name) {
  if (process.short_name == name || base_name(process.command) == name) return true;
  if (!process.executable.empty() && base_name(process.executable) == name) return true;
  return name == "Finder" && is_file_manager(process);
}

// What it takes to start a process again as it was.
struct Restart {
  int pid = 0;
  uint64_t start_ticks = 0;  // tells the process apart from a later one with the same id
  std::string program;
  std::vector<std::string> arguments, environment;
  std::string folder;
};

std::vector<std::string> null_separated(const std::string& text) {
  std::vector<std::string> pieces;
  for (auto piece : split(text, '\0'))
    if (!piece.empty()) pieces.emplace_back(piece);
  return pieces;
}

std::optional<Restart> restart_of(const OwnProcess& process) {
  const std::string folder = "/proc/" + std::to_string(process.pid);
  auto stat = read_proc_stat(process.pid);
  auto arguments = read_file(folder + "/cmdline");
  auto environment = read_file(folder + "/environ");
  auto cwd = read_link(folder + "/cwd");
  if (!stat || !arguments || !environment || process.executable.empty()) return std::nullopt;
  Restart restart{process.pid,
                  stat->start_ticks,
                  process.executable,
                  null_separated(*arguments),
                  null_separated(*environment),
                  cwd.value_or("/")};
  if (restart.arguments.empty()) return std::nullopt;
  return restart;
}

bool has_ended(const Restart& restart) {
  auto stat = read_proc_stat(restart.pid);
  return !stat || stat->start_ticks != restart.start_ticks || stat->state == 'Z' ||
         stat->state == 'X';
}

}  // namespace

int run_killall(const Arguments& arguments) {
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') return usage();
  const std::string_view name = arguments[0];
  const auto processes = own_processes();
  std::unordered_set<int> matched;
  for (auto& process : processes)
    if (is_called(process, name)) matched.insert(process.pid);
  if (matched.empty()) {
    complain("killall", "No matching processes belonging to you were found");
    return 1;
  }

  // Only the file managers that no other matched process started: their helpers end with them.
  std::vector<Restart> restarts;
  if (name == "Finder") {
    for (auto& process : processes)
      if (matched.count(process.pid) && is_file_manager(process) && !matched.count(process.parent))
        if (auto restart = restart_of(process)) restarts.push_back(std::move(*restart));
  }

  int failure = 0;
  for (auto& process : processes)
    if (matched.count(process.pid) && ::kill(process.pid, SIGTERM) != 0 && errno != ESRCH)
      failure = errno;
  if (failure) {
    complain("killall",
             std::string("could not signal ") + printable(name) + ": " + std::strerror(failure));
    return 1;
  }

  const double deadline = monotonic_seconds() + kRestartWait;
  std::vector<bool> ended(restarts.size(), false);
  for (;;) {
    bool all = true;
    for (size_t i = 0; i < restarts.size(); ++i) {
      ended[i] = ended[i] || has_ended(restarts[i]);
      all = all && ended[i];
    }
    if (all || monotonic_seconds() >= deadline) break;
    sleep_seconds(0.05);
  }
  // One that is still open (asking about unsaved work) is left as it is.
  for (size_t i = 0; i < restarts.size(); ++i) {
    if (!ended[i]) continue;
    const Restart& restart = restarts[i];
    if (int error = start_detached(restart.program, restart.arguments, restart.folder,
                                   restart.environment)) {
      complain("killall", "could not start " + printable(base_name(restart.program)) +
                              " again: " + std::strerror(error));
      return 1;
    }
  }
  return 0;
}

}  // namespace compat
