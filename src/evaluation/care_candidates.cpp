/*
 * Builds and ranks the recovery candidates for one check-in. recovery_candidates reads the
 * already-built report (its top application impacts, storage record, estimated-work label and
 * primary explanation), the domain scores and the snapshot's chosen browser. It adds up to three
 * conditional candidates plus a guidance candidate that is always present, then orders them by
 * candidate_value, highest first. parse_minutes turns gain labels into numbers for both the
 * application and guidance candidates.
 */
#include "evaluation/care_candidates.h"

#include <algorithm>
#include <limits>

#include "evaluation/application_impacts.h"

namespace orvane {
namespace {

// The penalty is subtracted in candidate_value. The trailing return covers enum values outside the
// four cases.
float safety_penalty(SafetyLevel level) {
  switch (level) {
    case SafetyLevel::safe:
      return 0.0f;
    case SafetyLevel::caution:
      return 4.0f;
    case SafetyLevel::restricted:
      return 12.0f;
    case SafetyLevel::blocked:
      return 100.0f;
  }
  return 100.0f;
}

}  // namespace

// Digits are joined across any gap and signs are ignored, so "+1 to 2" gives 12 and "-5" gives 5.
// The overflow test runs after each digit while the value still fits in int64.
int32_t parse_minutes(std::string_view text) {
  int64_t number = 0;
  bool any_digit = false;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    any_digit = true;
    number = number * 10 + (c - '0');
    if (number > std::numeric_limits<int32_t>::max()) return 0;
  }
  return any_digit ? static_cast<int32_t>(number) : 0;
}

float candidate_value(const RecoveryCandidate& candidate) {
  // Worked values: the browser restart is 0.58×35 − 20/30 − 4 ≈ 15.63 (Safari ≈ 15.97). An
  // application restart at "+35 minutes" is 0.55×35 − 20/30 − 4 ≈ 14.58. Storage is 0.45×15 −
  // 180/30 = 0.75. Guidance is half its parsed gain.
  return candidate.confidence * static_cast<float>(candidate.expected_gain_minutes) -
         static_cast<float>(candidate.estimated_interruption_seconds) / 30.0f -
         safety_penalty(candidate.safety_level);
}

std::vector<RecoveryCandidate> recovery_candidates(const SystemSnapshot& snapshot,
                                                   const DomainScores& scores,
                                                   const TodayOrvane& report) {
  std::vector<RecoveryCandidate> candidates;

  // Only the first application impact can carry an action, so in practice this finds that one or
  // nothing.
  const auto offered = std::find_if(
      report.top_applications.begin(), report.top_applications.end(),
      [](const ApplicationImpact& i) { return i.show_opportunity && i.action_kind != "none"; });
  if (offered != report.top_applications.end()) {
    RecoveryCandidate application;
    application.domain = FocusDomain::applications;
    application.action_kind = offered->action_kind;
    application.target = offered->action_target;
    application.expected_gain_minutes = parse_minutes(offered->care_estimated_improvement);
    // The 5 seconds for restartFinder matches the interruption named in that impact's care text.
    application.estimated_interruption_seconds = offered->action_kind == "restartFinder" ? 5 : 20;
    application.confidence = 0.55f;
    application.safety_level = SafetyLevel::caution;
    application.requires_confirmation = true;
    application.can_automate = true;
    application.session_preservation_risk = SessionPreservationRisk::medium;
    application.reason = offered->care_detail;
    application.trust_notes =
        "Only known safe application actions are exposed; protected active work stays blocked.";
    candidates.push_back(std::move(application));
  }

  const BrowserSnapshot* browser = chosen_browser(snapshot);
  // The browser is the same one chosen_browser picks for the browser score and record.
  if (browser != nullptr && scores.browser_pressure() < 70) {
    const bool safari = browser->name == "Safari";
    RecoveryCandidate restart;
    restart.domain = FocusDomain::browser;
    restart.action_kind = safari ? "quitApp" : "restartApp";
    restart.target = browser->name;
    restart.expected_gain_minutes = 35;
    restart.estimated_interruption_seconds = safari ? 10 : 20;
    restart.confidence = 0.58f;
    restart.safety_level = SafetyLevel::caution;
    restart.requires_confirmation = true;
    restart.can_automate = true;
    restart.session_preservation_risk = SessionPreservationRisk::medium;
    restart.reason = browser_recommendation_explanation(*browser);
    restart.trust_notes =
        "Browser session restoration is likely but not guaranteed; confirmation remains required.";
    candidates.push_back(std::move(restart));
  }

  // Offered when the combined storage-and-disk score falls below 58, the point where status_for
  // stops reporting ok.
  if (scores.storage_and_disk < 58) {
    RecoveryCandidate storage;
    storage.domain = FocusDomain::storage;
    storage.action_kind = "openStorageSettings";
    storage.target = "Storage Settings";
    storage.expected_gain_minutes = 15;
    storage.estimated_interruption_seconds = 180;
    storage.confidence = 0.45f;
    storage.safety_level = SafetyLevel::safe;
    storage.requires_confirmation = false;
    storage.can_automate = true;
    storage.session_preservation_risk = SessionPreservationRisk::none;
    storage.reason = report.storage_health.detail;
    storage.trust_notes = "Opening Settings is non-destructive; cleanup remains a user decision.";
    candidates.push_back(std::move(storage));
  }

  RecoveryCandidate guidance;
  guidance.domain = FocusDomain::system;
  guidance.action_kind = "wait";
  // A label without digits gives 0 gain, which makes this candidate's value 0.
  guidance.expected_gain_minutes = parse_minutes(report.estimated_additional_work_label);
  guidance.estimated_interruption_seconds = 0;
  guidance.confidence = 0.5f;
  guidance.safety_level = SafetyLevel::safe;
  guidance.requires_confirmation = false;
  guidance.can_automate = false;
  guidance.session_preservation_risk = SessionPreservationRisk::none;
  guidance.reason = report.primary_explanation;
  guidance.trust_notes =
      "Guidance-only candidate preserves flow when no safe one-click action is appropriate.";
  candidates.push_back(std::move(guidance));

  // stable_sort keeps insertion order (application, browser, storage, guidance) among candidates
  // with equal values.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
                     return candidate_value(a) > candidate_value(b);
                   });
  return candidates;
}

}  // namespace orvane
