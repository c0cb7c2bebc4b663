#pragma once

#include <chrono>
#include <cstdint>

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

// Walks the known folders below the home folder, reading metadata only (no file is opened),
// records the big files, and replaces the registry's content with them. Blocking; call it from a
// worker thread. Failures: kHomeUnavailable, kFilesBusy.
Result<Scan> scan(FileRegistry& registry = files(), const ScanLimits& limits = {});

}  // namespace orvane
