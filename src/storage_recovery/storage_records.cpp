/*
 * Totals estimates with saturating sums and keeps a walk's largest items in a heap bounded by its
 * limit.
 */
#include "storage_recovery/storage_records.h"

#include <algorithm>

#include "util/saturating.h"

namespace orvane {

uint64_t items_total(const std::vector<RecoveryItem>& items) {
  uint64_t total = 0;
  // Saturating, so a huge total stops at the largest uint64_t instead of wrapping to a small
  // number.
  for (const auto& item : items) total = saturating_add(total, item.size);
  return total;
}

uint64_t estimate_total(const ActionEstimate& estimate) {
  return saturating_add(items_total(estimate.items), estimate.omitted_bytes);
}

uint64_t estimate_count(const ActionEstimate& estimate) {
  return saturating_add(static_cast<uint64_t>(estimate.items.size()), estimate.omitted_count);
}

// Larger sizes rank first and equal sizes rank by offer order: size 5 at order 0 ranks before size
// 5 at order 1. As the heap comparator, it puts the last-ranked item at the front.
bool LargestItems::ranks_before(const Kept& a, const Kept& b) {
  return a.item.size > b.item.size || (a.item.size == b.item.size && a.order < b.order);
}

bool LargestItems::would_keep(uint64_t size) const {
  // Below the limit, every item is kept whatever its size.
  if (kept_.size() < limit_) return true;
  // An item of the same size as the last kept one comes later in the walk, so it ranks after it.
  return limit_ > 0 && size > kept_.front().item.size;
}

void LargestItems::count(uint64_t size) {
  ++omitted_count_;
  omitted_bytes_ = saturating_add(omitted_bytes_, size);
}

void LargestItems::add(RecoveryItem item) {
  const uint64_t order = offered_++;
  if (!would_keep(item.size)) {
    count(item.size);
    return;
  }
  // When the heap is full, its front is displaced and counted as omitted. With limit 2, kept 9 and
  // 4, and 7 offered, 4 is counted and 9 and 7 stay.
  if (kept_.size() == limit_) {
    std::pop_heap(kept_.begin(), kept_.end(), ranks_before);
    count(kept_.back().item.size);
    kept_.pop_back();
  }
  kept_.push_back(Kept{std::move(item), order});
  std::push_heap(kept_.begin(), kept_.end(), ranks_before);
}

void LargestItems::move_into(ActionEstimate& estimate) {
  // sort_heap orders by ranks_before, so the items come out largest first, with ties in offer
  // order.
  std::sort_heap(kept_.begin(), kept_.end(), ranks_before);
  estimate.items.reserve(estimate.items.size() + kept_.size());
  for (Kept& kept : kept_) estimate.items.push_back(std::move(kept.item));
  estimate.omitted_count = saturating_add(estimate.omitted_count, omitted_count_);
  estimate.omitted_bytes = saturating_add(estimate.omitted_bytes, omitted_bytes_);
  // Emptied so that a second move_into adds nothing twice.
  kept_.clear();
  omitted_count_ = omitted_bytes_ = 0;
}

}  // namespace orvane
