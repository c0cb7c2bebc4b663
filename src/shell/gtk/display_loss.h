#pragma once

// When the X display goes away (the session ends), GDK ends the process at once, without
// destructors. That is a logout, not a crash: while this object lives, the run marker is removed
// first. Kept apart from the rest of the shell: Xlib defines macros (Status, None) that clash
// with it.

namespace orvane::gtk {

class DisplayLossEndsCleanly {
 public:
  // `marker_folder`: the descriptor of the folder holding the marker `marker_name`; nothing is
  // done when it is negative or the display is not X11.
  DisplayLossEndsCleanly(int marker_folder, const char* marker_name);
  ~DisplayLossEndsCleanly();
  DisplayLossEndsCleanly(const DisplayLossEndsCleanly&) = delete;
  DisplayLossEndsCleanly& operator=(const DisplayLossEndsCleanly&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace orvane::gtk
