#pragma once

#include <functional>

namespace orvane::gtk {

// Runs `step` once on the default main loop, from any thread: the one way work on a pool thread
// hands something to the toolkit. What `step` captures decides whether its target still stands
// by then (a weak pointer, an "alive" flag).
void on_main_loop(std::function<void()> step);

}  // namespace orvane::gtk
