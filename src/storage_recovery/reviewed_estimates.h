#pragma once

#include <map>
#include <optional>
#include <string>

#include "storage_recovery/storage_records.h"
#include "util/poisonable_mutex.h"
#include "util/result.h"

namespace orvane {

// The last previewed estimate per action identifier, keyed by the identifier exactly as the page
// sent it. A preview stores; the run of the same identifier takes the entry out, so every run
// needs a fresh preview. A holder that throws poisons it for the life of the process.
class ReviewedEstimates {
 public:
  Status store(const std::string& action_id, ActionEstimate estimate);
  // The stored estimate, removed from the store; nothing when there is none.
  Result<std::optional<ActionEstimate>> take(const std::string& action_id);

  PoisonableMutex& lock() { return lock_; }

 private:
  PoisonableMutex lock_;
  std::map<std::string, ActionEstimate> entries_;
};

// The process-wide store, created empty on first use.
ReviewedEstimates& reviewed_estimates();

inline constexpr const char* kReviewBusy = "Storage review busy";

}  // namespace orvane
