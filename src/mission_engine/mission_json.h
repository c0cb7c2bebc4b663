#pragma once

#include <string>
#include <vector>

#include "mission_engine/mission_records.h"

namespace orvane {

// Compact JSON with camelCase keys in the records' documented order; every key always present.
std::string to_json(const OrvaneMission& mission);
std::string to_json(const std::vector<MissionAction>& actions);  // an array, in order
std::string to_json(const MissionPreview& preview);
std::string to_json(const MissionExplanation& explanation);
std::string to_json(const MissionResult& result);
std::string to_json(const MissionRegistrySnapshot& snapshot);
std::string to_json(const AskOrvaneRoute& route);

}  // namespace orvane
