#pragma once

#include <string>

#include "mission_engine/mission_records.h"
#include "mission_engine/mission_registry.h"
#include "util/result.h"

namespace orvane {

// Where the answer to a typed question should come from: the storage mission for a storage
// question, else the top mission, else the Today report. The snapshot is taken first, so a
// failing estimate fails every question.
Result<AskOrvaneRoute> route_ask_orvane(const MissionRegistry& registry, const std::string& query);

}  // namespace orvane
