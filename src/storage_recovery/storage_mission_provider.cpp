/*
 * Serves the storage mission by turning action identifiers into care actions and turning their
 * estimates into a plan, a preview, an explanation or a run. load() and options() share one walk,
 * which asks every action in kStorageActionIds for its estimate. When the system holds a kept
 * plan, that walk goes through it, keyed by places_key() and the care file's mark. preview() trims
 * the fresh estimate to the largest items and stores it under the identifier as sent. execute()
 * runs only an estimate that a preview of that same identifier stored.
 */
#include "storage_recovery/storage_mission_provider.h"

#include <cstdlib>

#include "platform/platform.h"
#include "storage_common/storage_places.h"
#include "storage_recovery/storage_actions.h"
#include "storage_recovery/storage_mission_plan.h"
#include "storage_recovery/storage_run.h"

namespace orvane {
namespace {

// Everything a walk's answer depends on besides the places' contents: a kept plan is only
// answered for the same home, layout, places, ages and application folders.
std::string places_key(const StorageSystem& system) {
  std::string key;
  // Each part ends in '\0', so neighbouring parts cannot run together: "ab","c" and "a","bc" give
  // different keys.
  const auto add = [&key](std::string_view part) {
    key.append(part);
    key.push_back('\0');
  };
  // A missing home folder adds an empty part instead of failing the key.
  add(platform::home_folder().value_or(""));
  add(platform::layout_name(platform::layout()));
  add(trash_place());
  add(downloads_place());
  add(caches_place());
  for (const char* variable : {kInstallerAgeVariable, kCacheAgeVariable}) {
    const char* value = std::getenv(variable);
    // An unset variable gets its own marker rather than being skipped, so the parts after it keep
    // their places.
    add(value != nullptr ? std::string_view(value) : std::string_view("\x01unset"));
  }
  for (const auto& folder : system.application_folders) add(folder);
  return key;
}

}  // namespace

std::string StorageMissionProvider::mission_id() const {
  return kStorageMissionId;
}

Result<std::unique_ptr<StorageCareAction>> StorageMissionProvider::action_for_id(
    const std::string& action_id) const {
  // With or without the prefix, "storage-recovery:x" and "x" name the same action.
  const std::string prefix = std::string(kStorageMissionId) + ":";
  const std::string name =
      action_id.starts_with(prefix) ? action_id.substr(prefix.size()) : action_id;
  if (name == kEmptyTrashId) return std::unique_ptr<StorageCareAction>(new EmptyTrashAction());
  if (name == kInstallersId) {
    return std::unique_ptr<StorageCareAction>(
        new DeleteDownloadedInstallersAction(system_.application_folders));
  }
  if (name == kCachesId) {
    return std::unique_ptr<StorageCareAction>(new ClearObsoleteCachesAction());
  }
  // Any other name fails, the empty name included.
  return Failure{kUnknownStorageAction};
}

Result<std::vector<MissionAction>> StorageMissionProvider::options() const {
  // The first action or estimate that fails fails the whole walk, so no partial plan is ever
  // answered or kept.
  const auto walk = [this]() -> Result<std::vector<MissionAction>> {
    std::vector<ActionEstimate> estimates;
    for (const std::string_view id : kStorageActionIds) {
      auto action = action_for_id(std::string(id));
      if (!action) return Failure{action.error()};
      auto estimate = action.value()->estimate();
      if (!estimate) return Failure{estimate.error()};
      estimates.push_back(std::move(estimate).value());
    }
    return plan(estimates);
  };
  // Without a kept plan, every call walks afresh.
  if (system_.plan == nullptr) return walk();
  // The mark comes from the care file, and planned() keeps nothing when it is unreadable.
  return system_.plan->planned(places_key(system_), read_storage_mark(system_.care_file), walk);
}

Result<std::optional<OrvaneMission>> StorageMissionProvider::load() const {
  auto planned = options();
  if (!planned) return Failure{planned.error()};
  // Once the plan succeeds, a mission is always answered; storage_mission() picks the offered
  // mission or the calm one.
  return std::optional<OrvaneMission>(storage_mission(std::move(planned).value()));
}

Result<MissionPreview> StorageMissionProvider::preview(const std::string& action_id) const {
  auto action = action_for_id(action_id);
  if (!action) return Failure{action.error()};
  auto estimate = action.value()->estimate();
  if (!estimate) return Failure{estimate.error()};
  ActionEstimate listed = std::move(estimate).value();
  // Trimmed before storing, so a later run can touch only the items this preview lists.
  const uint64_t omitted = keep_largest_items(listed);
  MissionPreview preview = preview_from_estimate(listed, omitted);
  // Stored under the identifier exactly as sent: the run must name the action the same way.
  if (auto stored = system_.reviewed->store(action_id, std::move(listed)); !stored) {
    return Failure{stored.error()};
  }
  return preview;
}

Result<MissionExplanation> StorageMissionProvider::explain(const std::string& action_id) const {
  auto action = action_for_id(action_id);
  if (!action) return Failure{action.error()};
  auto estimate = action.value()->estimate();
  if (!estimate) return Failure{estimate.error()};
  // Unlike preview(), nothing is trimmed or stored, so an explanation never enables a run.
  return explanation_from_estimate(estimate.value());
}

Result<MissionResult> StorageMissionProvider::execute(const std::string& action_id) const {
  // A failed take is passed on, and nothing stored gives kPreviewFirst. Otherwise the stored
  // estimate is run, not a new walk.
  auto taken = system_.reviewed->take(action_id);
  if (!taken) return Failure{taken.error()};
  if (!taken.value()) return Failure{kPreviewFirst};
  return execute_estimate(*taken.value(), system_);
}

}  // namespace orvane
