#pragma once

#include <vector>

#include "mission_engine/mission_records.h"
#include "storage_recovery/storage_records.h"

namespace orvane {

// The estimate's items grouped by the folder that owns them: for an estimate that groups by first
// folder, the first folder below its place ("pip" for ~/.cache/pip/http-v2/3/blob); otherwise
// the place itself, named `place_name`. An item that does not lie below the place belongs to the
// place's group. Indexes are those of `estimate.items`; the largest group first, ties in the order
// of their first item.
std::vector<MissionPreviewGroup> preview_groups(const ActionEstimate& estimate);

}  // namespace orvane
