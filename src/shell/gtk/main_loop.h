#pragma once

#include <functional>

namespace orvane::gtk {

// Runs `step` once on the default main loop, from any thread: the one way work on a pool thread
// hands something to the toolkit. What `step` captures decides whether its target still stands
// by then (a weak pointer, an "alive" flag).
void on_main_loop(std::function<void()> step);

// Whether the caller is the main thread, the one thread that may touch the toolkit.
bool on_main_thread();

// Runs `step` now on the main thread, otherwise hands it to the main loop as on_main_loop does.
void in_main_loop(std::function<void()> step);

}  // namespace orvane::gtk
