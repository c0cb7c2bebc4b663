#pragma once

// The window program's work: the app window with its page, driven over the channel by the tray
// process that started it. Page commands go to the tray process and their answers come back;
// the window's orders (show, hide, fit, events) come from it. Ends when the tray process closes
// the channel or asks it to end.

namespace orvane::gtk {

// Runs the window on the channel `channel_fd` until it ends; the process's exit status.
int run_window_process(int channel_fd, bool automation);

}  // namespace orvane::gtk
