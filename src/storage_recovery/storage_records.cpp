#include "storage_recovery/storage_records.h"

#include "util/saturating.h"

namespace orvane {

uint64_t items_total(const std::vector<RecoveryItem>& items) {
  uint64_t total = 0;
  for (const auto& item : items) total = saturating_add(total, item.size);
  return total;
}

uint64_t estimate_total(const ActionEstimate& estimate) {
  return items_total(estimate.items);
}

}  // namespace orvane
