/*
 * Keeps one previewed estimate per action identifier behind a poisonable lock. store replaces any
 * earlier entry, and take moves the entry out and erases it, so a second take of the same
 * identifier yields an empty optional. When with_lock gives nothing back, both report kReviewBusy.
 */
#include "storage_recovery/reviewed_estimates.h"

namespace orvane {

Status ReviewedEstimates::store(const std::string& action_id, ActionEstimate estimate) {
  auto stored = lock_.with_lock([&] {
    entries_.insert_or_assign(action_id, std::move(estimate));
    return true;
  });
  if (!stored) return Failure{kReviewBusy};
  return Done{};
}

Result<std::optional<ActionEstimate>> ReviewedEstimates::take(const std::string& action_id) {
  auto taken = lock_.with_lock([&]() -> std::optional<ActionEstimate> {
    auto found = entries_.find(action_id);
    if (found == entries_.end()) return std::nullopt;
    ActionEstimate estimate = std::move(found->second);
    entries_.erase(found);
    return estimate;
  });
  if (!taken) return Failure{kReviewBusy};
  return std::move(*taken);
}

ReviewedEstimates& reviewed_estimates() {
  static ReviewedEstimates store;
  return store;
}

}  // namespace orvane
