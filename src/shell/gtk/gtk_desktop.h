#pragma once

// The desktop app on GTK: the entry the `orvane` program calls when it may show a window.

#include <optional>

#include "shell/desktop_app.h"
#include "shell/gtk/gtk_shell.h"

namespace orvane::gtk {

// Starts the desktop app and runs it until it ends; its exit status. Nothing when no display can
// be opened, so the caller can fall back to the command line.
std::optional<int> run_desktop(ShowAtStart show, const ShellOptions& options);

}  // namespace orvane::gtk
