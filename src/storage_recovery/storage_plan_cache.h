#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mission_engine/mission_records.h"
#include "storage_recovery/care_lock.h"
#include "util/result.h"

namespace orvane {

// How long a walk of the storage places is trusted when nothing Orvane knows of has changed them:
// long enough for the page's missions and options asked together, short against what other
// programs do to the places meanwhile.
inline constexpr std::chrono::seconds kPlanMaxAge{60};
// Rewritten in the data folder, under the storage lock, after every storage-changing step, so
// another Orvane process lets its kept plan go.
inline constexpr const char* kStorageMarkName = "storage.changed";

// The planned storage actions of the last walk, shared by the missions and the storage options.
// Callers arriving during a walk wait for it and share its answer.
class StoragePlanCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Walk = std::function<Result<std::vector<MissionAction>>()>;

  explicit StoragePlanCache(Clock clock = &std::chrono::steady_clock::now)
      : clock_(std::move(clock)) {}

  // The kept plan when it was walked for the same places (`where`), under the same change mark
  // (none: unreadable, so nothing is kept), less than kPlanMaxAge ago and with nothing forgotten
  // since; otherwise what `walk` answers, kept when it succeeds.
  Result<std::vector<MissionAction>> planned(const std::string& where,
                                             const std::optional<std::string>& mark,
                                             const Walk& walk);

  // Something in this process changed the places: the next caller walks again, also when a walk
  // running now began before the change.
  void forget() { generation_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  struct Kept {
    std::string where;
    std::string mark;
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point walked;
    std::vector<MissionAction> actions;
  };

  Clock clock_;
  std::atomic<uint64_t> generation_{0};
  std::mutex walking_;  // held through a walk, and guards kept_
  std::optional<Kept> kept_;
};

// The process-wide plan, created empty on first use.
StoragePlanCache& storage_plan_cache();

// The change mark other processes leave in the data folder `file` names; "" when there is none
// yet, nothing when it cannot be read.
std::optional<std::string> read_storage_mark(const CareLockFile& file);

// After a storage-changing step, with the storage lock held: lets this process's plan go and
// changes the mark for the others. A mark that cannot be written leaves them on their kept plan
// until its age runs out; the step itself has still succeeded.
void storage_changed(StoragePlanCache& plan, const CareLockFile& file);

}  // namespace orvane
