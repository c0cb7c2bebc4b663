#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "storage_common/care_lock.h"

// How a storage-changing step tells those who keep a walk of the storage places to let it go: in
// this process by a count of changes, in other Orvane processes by a mark in the data folder.
namespace orvane {

// Rewritten in the data folder, under the storage lock, after every storage-changing step, so
// another Orvane process lets its kept plan go.
inline constexpr const char* kStorageMarkName = "storage.changed";

// The changes this process made to the storage places; a plan walked under one count is not
// trusted under another.
class PlanGeneration {
 public:
  // Something in this process changed the places: the next caller walks again, also when a walk
  // running now began before the change.
  void forget() { generation_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint64_t> generation_{0};
};

// The process-wide count, which the process-wide storage plan follows.
PlanGeneration& storage_plan_generation();

// The change mark other processes leave in the data folder `file` names; "" when there is none
// yet, nothing when it cannot be read.
std::optional<std::string> read_storage_mark(const CareLockFile& file);

// After a storage-changing step, with the storage lock held: lets this process's plan go and
// changes the mark for the others. A mark that cannot be written leaves them on their kept plan
// until its age runs out; the step itself has still succeeded.
void storage_changed(PlanGeneration& plan, const CareLockFile& file);

}  // namespace orvane
