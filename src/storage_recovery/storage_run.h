#pragma once

#include "mission_engine/mission_records.h"
#include "storage_recovery/storage_records.h"
#include "storage_recovery/storage_system.h"
#include "util/result.h"

namespace orvane {

// Runs a reviewed estimate under the storage lock: measures free space, refuses when any item is
// open, removes each item after checking it again, tidies emptied cache folders after the cache
// action, and measures free space again. An item that fails its checks becomes an error entry
// and the run goes on; one already gone is passed over, neither removed nor an error.
Result<MissionResult> execute_estimate(const ActionEstimate& estimate,
                                       const StorageSystem& system = {});

}  // namespace orvane
