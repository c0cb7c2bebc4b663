// killall NAME
//
// Sends SIGTERM, and only SIGTERM, to this user's processes called NAME: by the kernel's name,
// by their program's file name or by the last part of the path macOS would show. "Finder" is the
// desktop's file manager. A program that ignores SIGTERM keeps running; nothing is forced, and
// another user's processes are never touched, whoever runs this.

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "process_table.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

// File managers that stand for Finder.
constexpr std::string_view kFileManagers[] = {"nautilus", "nemo",     "caja",    "thunar",
                                              "Thunar",   "dolphin",  "pcmanfm", "pcmanfm-qt",
                                              "spacefm",  "konqueror"};

int usage() {
  complain("killall", "this stand-in runs only: killall NAME (it sends SIGTERM)");
  return kUsage;
}

bool is_called(const OwnProcess& process, std::string_view name) {
  if (process.short_name == name || base_name(process.command) == name) return true;
  if (!process.executable.empty() && base_name(process.executable) == name) return true;
  if (name != "Finder") return false;
  for (auto manager : kFileManagers)
    if (process.short_name == manager ||
        (!process.executable.empty() && base_name(process.executable) == manager))
      return true;
  return false;
}

}  // namespace

int run_killall(const Arguments& arguments) {
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') return usage();
  const std::string_view name = arguments[0];
  bool matched = false;
  int failure = 0;
  for (auto& process : own_processes()) {
    if (!is_called(process, name)) continue;
    matched = true;
    if (::kill(process.pid, SIGTERM) != 0 && errno != ESRCH) failure = errno;
  }
  if (!matched) {
    complain("killall", "No matching processes belonging to you were found");
    return 1;
  }
  if (failure) {
    complain("killall",
             std::string("could not signal ") + printable(name) + ": " + std::strerror(failure));
    return 1;
  }
  return 0;
}

}  // namespace compat
