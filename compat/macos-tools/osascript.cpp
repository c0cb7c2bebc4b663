// osascript -e 'tell application "NAME" to quit'
// osascript -e 'application "NAME" is running'
//
// The two scripts Orvane sends. Quitting asks the main processes of an allowed browser of this
// user to close with SIGTERM, on which browsers save their session and end as from their own
// menu; nothing is ever forced. Whether an application runs is answered "true" or "false" from
// the processes of this user that ps would show inside the application's bundle; the browsers
// only the linux layout names (Chromium, Brave, Vivaldi, Opera, GNOME Web) are found by their
// programs instead.

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "app_processes.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

constexpr std::string_view kQuitBrowsers[] = {"Safari", "Firefox", "Google Chrome",
                                              "Microsoft Edge"};
// Browsers only the linux layout names; their processes are found by their programs.
constexpr std::string_view kLinuxBrowsers[] = {"Chromium", "Brave", "Vivaldi", "Opera",
                                               "GNOME Web"};

bool is_linux_browser(const std::string& name) {
  for (auto browser : kLinuxBrowsers)
    if (name == browser) return true;
  return false;
}

int usage() {
  complain("osascript",
           "this stand-in runs only: osascript -e 'tell application \"NAME\" to quit' and "
           "osascript -e 'application \"NAME\" is running'");
  return kUsage;
}

// `script` is `before` + an AppleScript string literal + `after`: the text of the literal with
// its escapes (\" and \\) undone.
std::optional<std::string> quoted_name(std::string_view script, std::string_view before,
                                       std::string_view after) {
  if (script.substr(0, before.size()) != before) return std::nullopt;
  std::string name;
  for (size_t i = before.size(); i < script.size(); ++i) {
    char c = script[i];
    if (c == '"') {
      if (script.substr(i + 1) != after) return std::nullopt;
      return name;
    }
    if (c == '\\') {
      if (i + 1 == script.size()) return std::nullopt;
      char next = script[++i];
      if (next != '"' && next != '\\') return std::nullopt;
      c = next;
    }
    name.push_back(c);
  }
  return std::nullopt;
}

int quit(const std::string& name) {
  bool allowed = is_linux_browser(name);
  for (auto browser : kQuitBrowsers) allowed = allowed || name == browser;
  if (!allowed) {
    complain("osascript",
             "execution error: only Safari, Firefox, Google Chrome, Microsoft Edge, Chromium, "
             "Brave, Vivaldi, Opera and GNOME Web can be asked to quit here");
    return 1;
  }
  auto processes = own_processes();
  auto roots =
      is_linux_browser(name) ? browser_roots(processes, name) : application_roots(processes, name);
  // Not running: there is nothing to quit, as on macOS.
  for (auto* process : roots) {
    if (::kill(process->pid, SIGTERM) == 0 || errno == ESRCH) continue;
    complain("osascript", "execution error: " + printable(name) +
                              " could not be asked to quit: " + std::strerror(errno));
    return 1;
  }
  return 0;
}

int is_running(const std::string& name) {
  auto processes = own_processes();
  bool running = false;
  for (auto* process : application_processes(processes, name))
    running = running || is_main_program(*process, name);
  if (is_linux_browser(name)) running = !browser_roots(processes, name).empty();
  return write_stdout(running ? "true\n" : "false\n") ? 0 : 1;
}

}  // namespace

int run_osascript(const Arguments& arguments) {
  if (arguments.size() != 2 || arguments[0] != "-e") return usage();
  if (auto name = quoted_name(arguments[1], "tell application \"", " to quit")) return quit(*name);
  if (auto name = quoted_name(arguments[1], "application \"", " is running"))
    return is_running(*name);
  return usage();
}

}  // namespace compat
