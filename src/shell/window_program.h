#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The window program's file name. It hosts the web view in a process of its own, so the tray
// process never loads the web engine.
inline constexpr const char* kWindowProgramName = "orvane-window";

// Where the window program is: ORVANE_WINDOW_PROGRAM when set (benchmarks built elsewhere), else
// beside the running program (a build), else in its private libexec folder (installed). None
// when it is nowhere to be found.
std::optional<std::string> find_window_program();

// How long a hidden window's process lives on before it is ended: long enough that closing and
// reopening at once finds the same window, short enough that a day in the tray costs no web engine.
inline constexpr std::chrono::seconds kDefaultWindowLinger{30};

// The linger time ORVANE_WINDOW_LINGER_SECONDS asks for (0 to 86400; 0 keeps hidden windows),
// given as its text; the default for anything else.
std::chrono::milliseconds window_linger(const char* setting);

}  // namespace orvane
