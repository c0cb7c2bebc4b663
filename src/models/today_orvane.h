#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The Today report: one evaluation of one system snapshot, as the page and the status item read it.
// Plain values; the JSON shape is in today_orvane_json.h.

enum class HealthState { healthy, attention, critical };
enum class FocusState { green, yellow, orange, red };
enum class FocusDomain { applications, memory, processor, browser, storage, disk, desktop, system };
enum class SafetyLevel { safe, caution, restricted, blocked };
enum class SessionPreservationRisk { none, low, medium, high, unknown };
enum class StalenessStatus { fresh, stale, unknown };
// A domain's state, which its status word shows: "OK", "Later", "Care", or "Healthy" (no browser
// running).
enum class DomainStatus { ok, later, care, healthy };

struct DomainHealth {
  std::string label;  // the status word of `status`
  std::string headline;
  std::string detail;
  std::string value;
  std::string metric_label;
  std::string metric_percent;  // for example "63%", or empty
  // The facts the texts above show, for code that reads them: set with the texts, from the same
  // values, and never written to the page's JSON.
  DomainStatus status = DomainStatus::ok;
  std::optional<int> percent;  // the number of metric_percent; none when it is empty

  bool operator==(const DomainHealth&) const = default;
};

struct ApplicationImpact {
  std::string name;  // "Desktop responsiveness" stands for the window server
  std::string memory_display;
  std::string cpu_display;
  std::string impact_label;
  std::string detail;
  std::string care_label;
  std::string care_detail;
  std::string care_estimated_improvement;  // "+10 minutes"
  std::string action_kind = "none";        // "none", "restartApp", "quitApp" or "restartFinder"
  std::string action_target;
  std::string action_label;
  bool show_opportunity = false;
  bool protected_work = false;

  bool operator==(const ApplicationImpact&) const = default;
};

struct SupportingMetric {
  std::string label;
  std::string value;

  bool operator==(const SupportingMetric&) const = default;
};

struct FocusContributor {
  FocusDomain domain = FocusDomain::system;
  std::string label;
  FocusState state = FocusState::green;
  float risk = 0.0f;           // 0 to 1
  int32_t impact_minutes = 0;  // never negative
  std::string reason;
  std::vector<SupportingMetric> supporting_metrics;
  bool protected_work = false;
  bool action_available = false;

  bool operator==(const FocusContributor&) const = default;
};

struct PredictionStaleness {
  StalenessStatus status = StalenessStatus::fresh;
  uint32_t age_seconds = 0;

  bool operator==(const PredictionStaleness&) const = default;
};

struct MenuBarState {
  FocusState state = FocusState::green;
  std::string heart_color;  // "green", "yellow", "orange" or "red"
  std::string minutes_label;
  bool shows_minutes = false;
  bool critical_orvane = false;

  bool operator==(const MenuBarState&) const = default;
};

struct FocusPrediction {
  uint32_t remaining_minutes = 0;
  FocusState state = FocusState::green;
  float confidence = 0.0f;  // 0.35 to 0.85
  std::optional<FocusContributor> primary_reducer;
  std::vector<FocusContributor> contributors;  // seven, highest risk first
  std::string last_updated;                    // the snapshot's collected_at
  PredictionStaleness staleness;
  MenuBarState menu_bar_state;

  bool operator==(const FocusPrediction&) const = default;
};

struct RecoveryCandidate {
  FocusDomain domain = FocusDomain::system;
  std::string
      action_kind;  // "restartApp", "quitApp", "restartFinder", "openStorageSettings", "wait"
  std::string target;
  int32_t expected_gain_minutes = 0;
  uint32_t estimated_interruption_seconds = 0;
  float confidence = 0.0f;
  SafetyLevel safety_level = SafetyLevel::safe;
  bool requires_confirmation = false;
  bool can_automate = false;
  SessionPreservationRisk session_preservation_risk = SessionPreservationRisk::none;
  std::string reason;
  std::string trust_notes;

  bool operator==(const RecoveryCandidate&) const = default;
};

struct TodayOrvane {
  std::string collected_at;            // "Unix {seconds}"
  std::optional<int64_t> measured_at;  // the same seconds since 1970; none when not known
  std::string platform;
  uint8_t system_score = 0;  // 0 to 100
  HealthState health_state = HealthState::healthy;
  std::string primary_explanation;
  std::string primary_recommendation;
  std::string estimated_additional_work_label;  // "+35 minutes"
  std::string flow_remaining_label;             // "52m" or "2h 05m"
  uint32_t flow_remaining_minutes = 0;          // 8 to 420
  DomainHealth memory_health;
  DomainHealth storage_health;
  DomainHealth processor_health;
  DomainHealth browser_health;
  DomainHealth application_health;
  std::vector<ApplicationImpact> top_applications;
  FocusPrediction focus_prediction;
  std::vector<RecoveryCandidate> recovery_candidates;  // 1 to 4, best first

  bool operator==(const TodayOrvane&) const = default;
};

// The lower-case names the JSON and the page use.
const char* to_string(HealthState state);
const char* to_string(FocusState state);
const char* to_string(FocusDomain domain);
const char* to_string(SafetyLevel level);
const char* to_string(SessionPreservationRisk risk);
const char* to_string(StalenessStatus status);

// The status word the report shows for `status`.
const char* status_label(DomainStatus status);
// Whether the domain asks for care: "Later" or "Care", not "OK" or "Healthy".
bool needs_care(DomainStatus status);

}  // namespace orvane
