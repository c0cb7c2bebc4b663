#pragma once

// Whether the last desktop app ended without being asked to. While an app runs it holds a lock
// in the runtime folder and keeps a marker file beside it; every clean end (quit, SIGTERM, the
// display going away at logout) removes the marker. A marker that the next app finds once it has
// the lock was left by an app that was killed or crashed. Only the desktop app takes part; a
// start that hands its request to the running app never gets this far.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/folder_files.h"

namespace orvane {

inline constexpr std::string_view kEndedUnexpectedly = "Orvane ended unexpectedly last time.";
inline constexpr const char* kRunLockName = "app.lock";
inline constexpr const char* kRunMarkerName = "app-running";

class RunMarker {
 public:
  // Takes the lock and lays the marker down in `folder` (made 0700 when missing), for the life of
  // the object. Without a folder, or while another app holds the lock (a driven test app beside
  // the user's), this process owns no marker and learns nothing.
  explicit RunMarker(const std::optional<std::string>& folder);
  RunMarker(const RunMarker&) = delete;
  RunMarker& operator=(const RunMarker&) = delete;
  // Keeps the marker: an app object that goes without end_cleanly() did not end cleanly.
  ~RunMarker() = default;

  // True when an earlier app's marker was found: it ended abnormally.
  bool last_run_ended_abnormally() const { return found_; }

  // The app ends as asked: the marker goes (the lock goes with the object). Safe to call twice.
  void end_cleanly();

  // The marker's folder descriptor and name, for an end that cannot run destructors (a handler
  // that exits at once); -1 when this process owns no marker.
  int folder_descriptor() const { return owned_ ? folder_.get() : -1; }

 private:
  UniqueFd folder_;
  FileLock lock_;
  bool owned_ = false;
  bool found_ = false;
};

}  // namespace orvane
