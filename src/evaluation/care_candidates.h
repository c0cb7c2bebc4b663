#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "evaluation/domain_health.h"
#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane {

// The whole number written in a gain label: "+35 minutes" gives 35. Only the ASCII digits count;
// no digits, or a number beyond 32 bits, gives 0.
int32_t parse_minutes(std::string_view text);

// Ranks a candidate: confidence × gain − interruption ÷ 30 − a penalty for its safety level.
float candidate_value(const RecoveryCandidate& candidate);

// One to four ranked care candidates for `report`, whose impacts, storage record and primary
// recommendation are already filled in. The guidance-only candidate is always present.
std::vector<RecoveryCandidate> recovery_candidates(const SystemSnapshot& snapshot,
                                                   const DomainScores& scores,
                                                   const TodayOrvane& report);

}  // namespace orvane
