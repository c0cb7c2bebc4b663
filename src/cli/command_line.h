#pragma once

#include <functional>
#include <optional>

#include "shell/desktop_app.h"

namespace orvane {

// Starts the desktop app (`automation` lets WebKitWebDriver drive it) and returns its exit status;
// nothing when no display can be opened.
using DesktopLauncher = std::function<std::optional<int>(ShowAtStart show, bool automation)>;

// The `orvane` program: its options, subcommands and exit statuses. Without a launcher, or without
// a display, the desktop app is replaced by today's report as text.
int run_command_line(int argc, char** argv, const DesktopLauncher& launcher = {});

}  // namespace orvane
