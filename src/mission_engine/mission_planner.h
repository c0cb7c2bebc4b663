#pragma once

#include <cstdint>
#include <vector>

#include "mission_engine/mission_records.h"

namespace orvane {

// Priority plus benefit points plus confidence weight, less the interruption penalty; the sum
// saturates at the largest 32-bit value and the difference stops at 0.
uint32_t mission_score(const OrvaneMission& mission);

class MissionPlanner {
 public:
  // Highest score first; equal scores by title in byte order; otherwise the providers' order.
  static void rank(std::vector<OrvaneMission>& missions);
};

}  // namespace orvane
