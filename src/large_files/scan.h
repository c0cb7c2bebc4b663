#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "large_files/file_registry.h"
#include "large_files/large_file.h"
#include "util/result.h"

namespace orvane {

// What bounds one scan; a limit that is reached makes the scan partial.
struct ScanLimits {
  std::chrono::steady_clock::duration time_budget = std::chrono::seconds(8);
  uint64_t max_entries = 50'000;
  uint32_t max_depth = 8;  // folders at this depth are listed; folders below them are not entered
  size_t max_results = 500;
};

// How far a walk got: the entries examined so far and the root (its folder below the home folder)
// being walked.
struct ScanProgress {
  uint64_t entries = 0;
  std::string_view root;
};

// What a caller may do to a walk in progress. Both are optional.
struct ScanControl {
  // Set from any thread: the walk ends before the next entry, as a reached limit ends it (the
  // scan is partial and keeps what it found).
  const std::atomic<bool>* stop = nullptr;
  // Called on the walking thread at most once per `progress_interval`.
  std::function<void(const ScanProgress&)> on_progress;
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(100);
};

// Walks the known folders below the home folder, reading metadata only (no file is opened),
// records the big files, and replaces the registry's content with them. Blocking; call it from a
// worker thread. Failures: kHomeUnavailable, kFilesBusy.
Result<Scan> scan_large_files(FileRegistry& registry = file_registry(),
                              const ScanLimits& limits = {}, const ScanControl& control = {});

}  // namespace orvane
