#include "shell/run_marker.h"

#include <unistd.h>

#include <chrono>

namespace orvane {

RunMarker::RunMarker(const std::optional<std::string>& folder) {
  if (!folder) return;
  auto opened = open_folder_creating(*folder);
  if (!opened) return;
  // No wait: a lock held now is held by a running app, for as long as it runs.
  auto lock = FileLock::acquire(*opened, kRunLockName, std::chrono::milliseconds(0),
                                "Another Orvane app is running.");
  if (!lock) return;
  folder_ = std::move(opened).value();
  lock_ = std::move(lock).value();
  found_ = has_regular_file(folder_, kRunMarkerName);
  // The pid is for a person looking; the lock alone says whether the app is alive.
  owned_ = write_file_atomically(folder_, kRunMarkerName, std::to_string(::getpid()) + "\n").ok();
}

void RunMarker::end_cleanly() {
  if (!owned_) return;
  (void)remove_file(folder_, kRunMarkerName);
  owned_ = false;
}

}  // namespace orvane
