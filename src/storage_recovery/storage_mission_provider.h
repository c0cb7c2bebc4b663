#pragma once

#include <memory>
#include <string>

#include "mission_engine/mission_provider.h"
#include "storage_recovery/storage_care_actions.h"
#include "storage_recovery/storage_system.h"

namespace orvane {

// The storage mission "storage-recovery": empty the Trash, remove old installers, clean old
// cache files. A preview stores the listed items; the run of the same identifier removes exactly
// those, each checked again first. The mission and the options come from the system's kept plan
// (storage_plan_cache.h); previews always walk afresh.
class StorageMissionProvider : public MissionProvider {
 public:
  explicit StorageMissionProvider(StorageSystem system = {}) : system_(std::move(system)) {}

  std::string mission_id() const override;
  Result<std::optional<OrvaneMission>> load() const override;
  Result<MissionPreview> preview(const std::string& action_id) const override;
  Result<MissionExplanation> explain(const std::string& action_id) const override;
  Result<MissionResult> execute(const std::string& action_id) const override;

  // Every planned action with its estimate, in plan order, whether or not the mission reaches
  // its threshold. The same walk as load(): one walk serves both while the plan is kept.
  Result<std::vector<MissionAction>> options() const;

  // The action an identifier names, with or without the "storage-recovery:" prefix.
  Result<std::unique_ptr<StorageCareAction>> action_for_id(const std::string& action_id) const;

 private:
  StorageSystem system_;
};

inline constexpr const char* kUnknownStorageAction =
    "Orvane does not know that storage care action yet.";
inline constexpr const char* kPreviewFirst = "Preview this action before approving removal";

}  // namespace orvane
