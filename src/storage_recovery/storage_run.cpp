#include "storage_recovery/storage_run.h"

#include <chrono>

#include "platform/words.h"
#include "storage_recovery/free_space.h"
#include "storage_recovery/item_removal.h"
#include "storage_recovery/open_file_gate.h"
#include "storage_recovery/storage_actions.h"
#include "storage_recovery/storage_format.h"
#include "storage_recovery/storage_mission_plan.h"
#include "storage_recovery/storage_texts.h"
#include "storage_recovery/trash_records.h"
#include "util/ending.h"
#include "util/saturating.h"

namespace orvane {
namespace {

constexpr std::string_view kLeftWhileEnding =
    "Orvane was closing, so it stopped before the remaining items; they are where they were.";

Result<MissionResult> run_locked(const ActionEstimate& estimate, const StorageSystem& system) {
  auto before = root_free_space_bytes();
  if (!before) return Failure{before.error()};

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> errors;
  uint64_t removed_count = 0, removed_bytes = 0;
  if (!estimate.items.empty()) {
    auto gate = check_no_item_open(system.lsof_path, estimate.items);
    if (!gate) return Failure{gate.error()};
    // An item already gone (another program or Orvane window removed it) is passed over: it is
    // neither removed by this run nor an error. One the gate left out stays untouched even if
    // something appears at its path again, since nobody asked whether that is open.
    const std::vector<bool>& gone = gate.value();
    for (size_t i = 0; i < estimate.items.size(); ++i) {
      const RecoveryItem& item = estimate.items[i];
      if (gone[i]) continue;
      if (ending()) {
        errors.push_back(std::string(kLeftWhileEnding));
        break;
      }
      if (auto removed = remove_recovery_item(item); !removed) {
        errors.push_back(item.name + ": " + removed.error());
      } else if (removed.value() == ItemRemoval::kRemoved) {
        ++removed_count;
        removed_bytes = saturating_add(removed_bytes, item.size);
        if (auto record = remove_trash_record(item); !record) {
          errors.push_back(item.name + ": " + std::string(kTrashRecordLeft) + record.error());
        }
      }
    }
  }
  // Items the estimate could not measure were never offered for removal; the run still owes the
  // user their sentence, and cannot call itself a success.
  errors.insert(errors.end(), estimate.problems.begin(), estimate.problems.end());
  if (estimate.action_id == kCachesId) {
    (void)remove_empty_cache_dirs();  // tidying is a courtesy; its failure changes nothing
  }

  auto after = root_free_space_bytes();
  if (!after) return Failure{after.error()};
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);

  MissionResult result;
  result.action_id = full_action_id(estimate);
  result.title = estimate.title;
  result.success = errors.empty();
  result.completed = result.success;
  result.skipped = estimate.items.empty();
  result.failed = !errors.empty();
  result.storage_before = format_bytes(before.value());
  result.storage_before_bytes = before.value();
  result.storage_after = format_bytes(after.value());
  result.storage_after_bytes = after.value();
  // The measured change of free space, not the sum of removed sizes.
  const uint64_t gain = saturating_sub(after.value(), before.value());
  result.recovered = format_bytes(gain);
  result.recovered_bytes = gain;
  result.recovered_space = result.recovered;
  result.recovered_space_bytes = gain;
  result.current_free_space = result.storage_after;
  result.current_free_space_bytes = after.value();
  result.storage_health = storage_health(after.value());
  result.duration_seconds = static_cast<uint64_t>(elapsed.count());
  result.duration = duration_words(result.duration_seconds);
  result.actions_completed = removed_count;
  result.skipped_items = errors.size();
  result.verified = after.value() >= before.value() || removed_bytes == 0;
  result.verification = result.verified
                            ? "Orvane measured your free space again after the action."
                            : "Orvane ran the action, but " + platform::machine_words().system +
                                  " has not reported a free-space increase yet.";
  result.errors = std::move(errors);
  return result;
}

}  // namespace

Result<MissionResult> execute_estimate(const ActionEstimate& estimate,
                                       const StorageSystem& system) {
  return with_care_lock(*system.care, system.care_file, [&] {
    auto ran = run_locked(estimate, system);
    // Also after a failed run: it may have removed items before it failed.
    if (system.plan != nullptr) storage_changed(*system.plan, system.care_file);
    return ran;
  });
}

}  // namespace orvane
