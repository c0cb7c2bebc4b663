#pragma once

// The command path `ps` prints for a process: what macOS would show for the same kind of program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_entries.h"

namespace compat {

struct ProcessFacts {
  int pid = 0;
  std::string short_name;                 // the kernel's name (stat's comm)
  std::optional<std::string> executable;  // /proc/PID/exe; absent for kernel threads or no access
  std::vector<std::string> arguments;     // /proc/PID/cmdline, empty for kernel threads
};

// Browsers keep the words by which their processes are told apart on macOS (product names and
// "Helper (Renderer)", plugin-container, com.apple.WebKit.WebContent); desktop applications appear
// inside an /Applications bundle named after their entry; the X server is the WindowServer;
// everything else is its executable's path, else its first argument, else its name in brackets.
std::string macos_command(const ProcessFacts& process, const DesktopApps& apps);

// The browser whose main program has this file name ("Google Chrome", "Microsoft Edge",
// "Firefox"), if any.
std::optional<std::string_view> browser_product(std::string_view file_name);

// The browser a program belongs to by the names the linux layout gives ("Chromium", "Brave",
// "Vivaldi", "Opera", "GNOME Web", and "Firefox", "Google Chrome", "Microsoft Edge"), from the
// path of its executable; web engine helpers are nobody's here.
std::optional<std::string_view> linux_browser(std::string_view program);

// The folder "/Applications/{name}.app/" that stands for the application `name`.
std::string bundle_folder(std::string_view name);

}  // namespace compat
