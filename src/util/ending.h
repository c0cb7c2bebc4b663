#pragma once

// Whether the process is ending (Quit, or the session's SIGTERM at logout). Work that walks a
// list of items on the worker pool finishes the item it is on and leaves the rest where they are,
// so the end neither waits for a long run nor cuts an item in half.

namespace orvane {

void begin_ending();
bool ending();
// For tests, which run many cases in one process.
void forget_ending();

}  // namespace orvane
