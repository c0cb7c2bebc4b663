#pragma once

#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane::flow_truth {

// The domain scores can call a Mac healthy while one application or the desktop burns processor
// time. When an application or the window server uses 35 % CPU or more, this caps the score at 57
// and the focus time at 52 minutes and rewrites the headline texts to name the busy application.
// Changes `report` in place; care candidates and focus contributors are left as they are.
void apply(const SystemSnapshot& snapshot, TodayOrvane& report);

}  // namespace orvane::flow_truth
