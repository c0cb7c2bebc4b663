#pragma once

#include <string>
#include <vector>

#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane {

// One impact per snapshot application, in the snapshot's order (the first is the busiest by CPU).
// Only the first application can carry a one-click action; Codex work is always protected.
std::vector<ApplicationImpact> application_impacts(const SystemSnapshot& snapshot);

// Why restarting this browser would help, with how long it has been running when that is known.
std::string browser_recommendation_explanation(const BrowserSnapshot& browser);

// " It has been running for 2 days." (leading space included), or "" when the age is unknown.
std::string browser_running_sentence(const BrowserSnapshot& browser);

}  // namespace orvane
