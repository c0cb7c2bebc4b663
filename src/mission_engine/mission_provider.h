#pragma once

#include <optional>
#include <string>

#include "mission_engine/mission_records.h"
#include "util/result.h"

namespace orvane {

// One domain's missions. Providers hold no state of their own: whatever must outlive a call lives
// in process-wide storage of the provider's module. Action identifiers are handed over exactly as
// the page sent them.
class MissionProvider {
 public:
  virtual ~MissionProvider() = default;

  virtual std::string mission_id() const = 0;
  // Nothing when the provider has no mission to offer.
  virtual Result<std::optional<OrvaneMission>> load() const = 0;
  virtual Result<MissionPreview> preview(const std::string& action_id) const = 0;
  virtual Result<MissionExplanation> explain(const std::string& action_id) const = 0;
  virtual Result<MissionResult> execute(const std::string& action_id) const = 0;
};

}  // namespace orvane
