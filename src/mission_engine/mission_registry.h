#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mission_engine/mission_provider.h"
#include "util/result.h"

namespace orvane {

inline constexpr const char* kActionNotUnderstood = "Orvane could not understand that care action.";
inline constexpr const char* kUnknownMission = "Orvane does not know that mission yet.";

// The providers of one command call, in the order their missions are loaded. Built for a call and
// dropped after it; nothing is cached.
class MissionRegistry {
 public:
  MissionRegistry() = default;
  explicit MissionRegistry(std::vector<std::unique_ptr<MissionProvider>> providers)
      : providers_(std::move(providers)) {}

  // The provider whose mission identifier equals, byte for byte, the text before the first ':'
  // of `action_id` (the whole identifier when it has none).
  Result<const MissionProvider*> find_provider(const std::string& action_id) const;

  // Every provider's mission, ranked. The first provider that fails ends it with its text.
  Result<MissionRegistrySnapshot> snapshot() const;

 private:
  std::vector<std::unique_ptr<MissionProvider>> providers_;
};

}  // namespace orvane
