#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mission_engine/mission_records.h"
#include "storage_common/storage_change.h"
#include "util/result.h"

namespace orvane {

// How long a walk of the storage places is trusted when nothing Orvane knows of has changed them:
// long enough for the page's missions and options asked together, short against what other
// programs do to the places meanwhile.
inline constexpr std::chrono::seconds kPlanMaxAge{60};

// The planned storage actions of the last walk, shared by the missions and the storage options.
// Callers arriving during a walk wait for it and share its answer. forget() (from PlanGeneration)
// lets the kept plan go.
class StoragePlanCache : public PlanGeneration {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Walk = std::function<Result<std::vector<MissionAction>>()>;

  // `also`: a count this plan follows besides its own (the process-wide one, for the
  // process-wide plan).
  explicit StoragePlanCache(Clock clock = &std::chrono::steady_clock::now,
                            const PlanGeneration* also = nullptr)
      : clock_(std::move(clock)), also_(also) {}

  // The kept plan when it was walked for the same places (`where`), under the same change mark
  // (none: unreadable, so nothing is kept), less than kPlanMaxAge ago and with nothing forgotten
  // since; otherwise what `walk` answers, kept when it succeeds.
  Result<std::vector<MissionAction>> planned(const std::string& where,
                                             const std::optional<std::string>& mark,
                                             const Walk& walk);

 private:
  struct Kept {
    std::string where;
    std::string mark;
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point walked;
    std::vector<MissionAction> actions;
  };

  Clock clock_;
  const PlanGeneration* also_;
  std::mutex walking_;  // held through a walk, and guards kept_
  std::optional<Kept> kept_;
};

// The process-wide plan, created empty on first use.
StoragePlanCache& storage_plan_cache();

}  // namespace orvane
