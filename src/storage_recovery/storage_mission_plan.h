#pragma once

#include <vector>

#include "mission_engine/mission_records.h"
#include "storage_recovery/storage_records.h"

namespace orvane {

inline constexpr const char* kStorageMissionId = "storage-recovery";
// Planned actions must add up to this many bytes (250 MiB) for the mission to be offered.
inline constexpr uint64_t kMissionThresholdBytes = 262'144'000;

// The full identifier the page sees: "storage-recovery:{action_id}".
std::string full_action_id(const ActionEstimate& estimate);

MissionAction action_summary(const ActionEstimate& estimate);

// The estimates with at least one item and a total above 0, in order, as mission actions.
std::vector<MissionAction> plan(const std::vector<ActionEstimate>& estimates);

// The offered mission when the planned actions reach the threshold, else the calm mission with
// the same total and no actions.
OrvaneMission storage_mission(std::vector<MissionAction> planned);

MissionPreview preview_from_estimate(const ActionEstimate& listed, uint64_t omitted_count);
MissionExplanation explanation_from_estimate(const ActionEstimate& estimate);

// Sorts the items largest first (stable) and keeps the first kPreviewItemLimit, the rest counted
// as omitted; answers how many items the estimate found beyond those kept.
uint64_t keep_largest_items(ActionEstimate& estimate);

}  // namespace orvane
