#include "storage_recovery/storage_plan_cache.h"

namespace orvane {

Result<std::vector<MissionAction>> StoragePlanCache::planned(const std::string& where,
                                                             const std::optional<std::string>& mark,
                                                             const Walk& walk) {
  std::lock_guard guard(walking_);
  // The process-wide plan also follows the process-wide count, which the move of reviewed files
  // changes; both only grow, so their sum changes whenever either does.
  const uint64_t generation = this->generation() + (also_ ? also_->generation() : 0);
  const auto now = clock_();
  if (kept_ && mark && kept_->where == where && kept_->mark == *mark &&
      kept_->generation == generation && now - kept_->walked < kPlanMaxAge) {
    return kept_->actions;
  }
  kept_.reset();
  auto walked = walk();
  if (walked && mark) kept_ = Kept{where, *mark, generation, now, walked.value()};
  return walked;
}

StoragePlanCache& storage_plan_cache() {
  static StoragePlanCache plan(&std::chrono::steady_clock::now, &storage_plan_generation());
  return plan;
}

}  // namespace orvane
