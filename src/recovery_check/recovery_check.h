#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "models/system_snapshot.h"
#include "util/result.h"

namespace orvane {

// What is slowing the machine now, from three snapshots a second apart.
struct RecoveryCheck {
  std::string collected_at;  // of the third snapshot, "Unix {seconds}"
  uint64_t samples = 3;
  float cpu_percent = 0.0f;  // average of (100 - idle) over the three snapshots
  uint64_t memory_used_bytes = 0;
  uint64_t swap_bytes = 0;
  int64_t swap_change_bytes = 0;  // third minus first, saturating
  uint64_t disk_free_bytes = 0;
  std::string contributor;
  std::string explanation;
  std::string suggested_action;
};

// Takes three snapshots one second apart and summarises them. Blocking (at least two seconds plus
// three collections); call it from a worker thread. The first snapshot that fails ends the check
// with the collector's sentence, and no later snapshot is taken. `on_sample`, when given, is told
// the number (1–3) of each snapshot just before it is taken, on the calling thread.
Result<RecoveryCheck> run_recovery_check(const std::function<void(int sample)>& on_sample = {});

// The summary of three snapshots, in the order they were taken.
RecoveryCheck summarize_recovery(const std::array<SystemSnapshot, 3>& snapshots);

}  // namespace orvane
