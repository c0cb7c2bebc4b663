#pragma once

#include <string>

#include "evaluation/domain_health.h"
#include "models/system_snapshot.h"

namespace orvane {

struct PrimaryRecommendation {
  std::string title;        // primaryRecommendation
  std::string explanation;  // primaryExplanation
  std::string gain_label;   // estimatedAdditionalWorkLabel, "+35 minutes"
};

// The one smallest action for the weakest domain, or "No action needed right now." while the
// system score is above 57.
PrimaryRecommendation primary_recommendation(const SystemSnapshot& snapshot,
                                             const DomainScores& scores);

}  // namespace orvane
