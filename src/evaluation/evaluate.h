#pragma once

#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane {

// Turns one snapshot into the complete Today report: domain scores and records, application
// impacts, the primary recommendation, the focus prediction and the care candidates, in that
// order. Cannot fail. Takes its own copy of the snapshot; the caller keeps the original for the
// flow adjustment.
TodayOrvane evaluate(SystemSnapshot snapshot);

}  // namespace orvane
