/*
 * Looks up providers by the mission part of an action identifier and loads every provider's
 * mission into a ranked snapshot.
 */
#include "mission_engine/mission_registry.h"

#include "mission_engine/mission_planner.h"

namespace orvane {

Result<const MissionProvider*> MissionRegistry::find_provider(const std::string& action_id) const {
  // find returns npos when there is no ':', and substr then keeps the whole text: "files:clear"
  // gives "files", and "files" gives "files".
  const std::string mission_id = action_id.substr(0, action_id.find(':'));
  // An empty identifier or one that starts with ':' leaves no mission part.
  if (mission_id.empty()) return Failure{kActionNotUnderstood};
  for (const auto& provider : providers_) {
    // Providers are checked in order, so when two share an identifier the first one wins.
    if (provider->mission_id() == mission_id) return provider.get();
  }
  return Failure{kUnknownMission};
}

Result<MissionRegistrySnapshot> MissionRegistry::snapshot() const {
  std::vector<OrvaneMission> missions;
  for (const auto& provider : providers_) {
    auto loaded = provider->load();
    // One failing provider discards the missions already loaded.
    if (!loaded) return Failure{loaded.error()};
    // A provider with nothing to offer adds no mission.
    if (loaded.value()) missions.push_back(std::move(*loaded.value()));
  }
  MissionPlanner::rank(missions);
  MissionRegistrySnapshot snapshot;
  // The highest-ranked mission becomes the top one and the rest keep their ranked order.
  if (!missions.empty()) {
    snapshot.top_mission = std::move(missions.front());
    snapshot.other_opportunities.assign(std::make_move_iterator(missions.begin() + 1),
                                        std::make_move_iterator(missions.end()));
  }
  return snapshot;
}

}  // namespace orvane
