/*
 * Ranks missions by a single integer score built from their priority, estimated benefit in bytes,
 * confidence word and interruption word. mission_score does the arithmetic and
 * MissionPlanner::rank sorts with it, best first.
 */
#include "mission_engine/mission_planner.h"

#include <algorithm>
#include <string_view>

#include "util/saturating.h"

namespace orvane {
namespace {

// One benefit point for each full 100 MiB, and no more than 100 points in all, so any benefit of
// 10,000 MiB or more scores the same.
constexpr uint64_t kBytesPerBenefitPoint = 104'857'600;  // 100 MiB
constexpr uint64_t kMaxBenefitPoints = 100;

uint32_t confidence_weight(std::string_view confidence) {
  if (confidence == "High") return 30;
  if (confidence == "Medium") return 18;
  if (confidence == "Low") return 6;
  // A confidence word other than the three known ones, including an empty one, weighs 10, between
  // Low and Medium.
  return 10;
}

uint32_t interruption_penalty(std::string_view interruption) {
  if (interruption == "None") return 0;
  if (interruption == "Low") return 6;
  // Any interruption other than None or Low, including an empty word, costs the full 12.
  return 12;
}

}  // namespace

uint32_t mission_score(const OrvaneMission& mission) {
  // Integer division drops the remainder: 1 GiB is 1,073,741,824 / 104,857,600 = 10.24, so it
  // gives 10 points.
  const auto benefit = static_cast<uint32_t>(
      std::min(mission.estimated_benefit_bytes / kBytesPerBenefitPoint, kMaxBenefitPoints));
  const uint32_t sum = saturating_add(saturating_add(mission.priority, benefit),
                                      confidence_weight(mission.confidence));
  const uint32_t penalty = interruption_penalty(mission.expected_interruption);
  // Example: priority 50, 10 benefit points and High confidence sum to 90; with Low interruption
  // the score is 84. A sum below the penalty gives 0 rather than wrapping.
  return sum > penalty ? sum - penalty : 0;
}

void MissionPlanner::rank(std::vector<OrvaneMission>& missions) {
  // A stable sort, so missions that tie on both score and title keep the order the providers
  // loaded them in. Scores are computed again on every comparison.
  std::stable_sort(missions.begin(), missions.end(),
                   [](const OrvaneMission& a, const OrvaneMission& b) {
                     const uint32_t score_a = mission_score(a), score_b = mission_score(b);
                     if (score_a != score_b) return score_a > score_b;
                     // std::string compares char_traits<char>, which orders bytes as unsigned.
                     return a.title < b.title;
                   });
}

}  // namespace orvane
