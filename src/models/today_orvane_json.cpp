/*
 * Turns a TodayOrvane report into the page's JSON through one streaming JsonWriter. to_json writes
 * the report's own keys in a fixed order and hands each nested value to a `write` overload, which
 * writes one whole object into the same writer. Because every overload opens and closes its own
 * object, the nesting is balanced by the time to_json takes the text. Enumerations pass through
 * to_string. The DomainHealth status and percent fields and the report's measured_at are never
 * written.
 */
#include "models/today_orvane_json.h"

#include "util/json_writer.h"

namespace orvane {
namespace {

// Only the six texts go out. status and percent hold the same facts as label and metric_percent,
// so the page sees only those texts.
void write(JsonWriter& json, const DomainHealth& domain) {
  json.begin_object();
  json.key("label").value(domain.label);
  json.key("headline").value(domain.headline);
  json.key("detail").value(domain.detail);
  json.key("value").value(domain.value);
  json.key("metricLabel").value(domain.metric_label);
  json.key("metricPercent").value(domain.metric_percent);
  json.end_object();
}

// Every field is written even when it is empty, and in this order. actionKind is "none" by
// default, so an untouched impact still carries that value.
void write(JsonWriter& json, const ApplicationImpact& impact) {
  json.begin_object();
  json.key("name").value(impact.name);
  json.key("memoryDisplay").value(impact.memory_display);
  json.key("cpuDisplay").value(impact.cpu_display);
  json.key("impactLabel").value(impact.impact_label);
  json.key("detail").value(impact.detail);
  json.key("careLabel").value(impact.care_label);
  json.key("careDetail").value(impact.care_detail);
  json.key("careEstimatedImprovement").value(impact.care_estimated_improvement);
  json.key("actionKind").value(impact.action_kind);
  json.key("actionTarget").value(impact.action_target);
  json.key("actionLabel").value(impact.action_label);
  json.key("showOpportunity").value(impact.show_opportunity);
  json.key("protectedWork").value(impact.protected_work);
  json.end_object();
}

// Supporting metrics are written inline rather than through an overload of their own. An empty
// list still produces "supportingMetrics": [].
void write(JsonWriter& json, const FocusContributor& contributor) {
  json.begin_object();
  json.key("domain").value(to_string(contributor.domain));
  json.key("label").value(contributor.label);
  json.key("state").value(to_string(contributor.state));
  json.key("risk").value(contributor.risk);
  json.key("impactMinutes").value(contributor.impact_minutes);
  json.key("reason").value(contributor.reason);
  json.key("supportingMetrics").begin_array();
  for (const SupportingMetric& metric : contributor.supporting_metrics) {
    json.begin_object();
    json.key("label").value(metric.label);
    json.key("value").value(metric.value);
    json.end_object();
  }
  json.end_array();
  json.key("protectedWork").value(contributor.protected_work);
  json.key("actionAvailable").value(contributor.action_available);
  json.end_object();
}

// staleness and menuBarState are written inline as nested objects inside the prediction's object.
// Each inner end_object closes only its own object, and the final end_object closes the
// prediction.
void write(JsonWriter& json, const FocusPrediction& prediction) {
  json.begin_object();
  json.key("remainingMinutes").value(prediction.remaining_minutes);
  json.key("state").value(to_string(prediction.state));
  json.key("confidence").value(prediction.confidence);
  // The key is written before the branch so that both branches fill the same value slot. null
  // keeps the key present when there is no reducer.
  json.key("primaryReducer");
  if (prediction.primary_reducer) {
    write(json, *prediction.primary_reducer);
  } else {
    json.null();
  }
  json.key("contributors").begin_array();
  for (const FocusContributor& contributor : prediction.contributors) write(json, contributor);
  json.end_array();
  json.key("lastUpdated").value(prediction.last_updated);

  json.key("staleness").begin_object();
  json.key("status").value(to_string(prediction.staleness.status));
  json.key("ageSeconds").value(prediction.staleness.age_seconds);
  json.end_object();

  // A local reference shortens the five lines below. The keys land inside the "menuBarState"
  // object opened on the next line.
  const MenuBarState& menu = prediction.menu_bar_state;
  json.key("menuBarState").begin_object();
  json.key("state").value(to_string(menu.state));
  json.key("heartColor").value(menu.heart_color);
  json.key("minutesLabel").value(menu.minutes_label);
  json.key("showsMinutes").value(menu.shows_minutes);
  json.key("criticalOrvane").value(menu.critical_orvane);
  json.end_object();

  json.end_object();
}

// Gain, interruption and confidence go out as numbers. Domain, safety level and session risk go
// out through to_string as lower-case names. action_kind is written as stored, with no check
// against the listed kinds.
void write(JsonWriter& json, const RecoveryCandidate& candidate) {
  json.begin_object();
  json.key("domain").value(to_string(candidate.domain));
  json.key("actionKind").value(candidate.action_kind);
  json.key("target").value(candidate.target);
  json.key("expectedGainMinutes").value(candidate.expected_gain_minutes);
  json.key("estimatedInterruptionSeconds").value(candidate.estimated_interruption_seconds);
  json.key("confidence").value(candidate.confidence);
  json.key("safetyLevel").value(to_string(candidate.safety_level));
  json.key("requiresConfirmation").value(candidate.requires_confirmation);
  json.key("canAutomate").value(candidate.can_automate);
  json.key("sessionPreservationRisk").value(to_string(candidate.session_preservation_risk));
  json.key("reason").value(candidate.reason);
  json.key("trustNotes").value(candidate.trust_notes);
  json.end_object();
}

}  // namespace

// A fresh writer is made on each call, so calls share no state. The time appears only as the
// collectedAt text, because measured_at is not written.
std::string to_json(const TodayOrvane& report) {
  JsonWriter json;
  json.begin_object();
  json.key("collectedAt").value(report.collected_at);
  json.key("platform").value(report.platform);
  json.key("systemScore").value(report.system_score);
  json.key("healthState").value(to_string(report.health_state));
  json.key("primaryExplanation").value(report.primary_explanation);
  json.key("primaryRecommendation").value(report.primary_recommendation);
  json.key("estimatedAdditionalWorkLabel").value(report.estimated_additional_work_label);
  json.key("flowRemainingLabel").value(report.flow_remaining_label);
  json.key("flowRemainingMinutes").value(report.flow_remaining_minutes);
  // The key must come first so that the object `write` opens becomes its value. The same pattern
  // repeats for each domain and for focusPrediction.
  json.key("memoryHealth");
  write(json, report.memory_health);
  json.key("storageHealth");
  write(json, report.storage_health);
  json.key("processorHealth");
  write(json, report.processor_health);
  json.key("browserHealth");
  write(json, report.browser_health);
  json.key("applicationHealth");
  write(json, report.application_health);
  json.key("topApplications").begin_array();
  for (const ApplicationImpact& impact : report.top_applications) write(json, impact);
  json.end_array();
  json.key("focusPrediction");
  write(json, report.focus_prediction);
  json.key("recoveryCandidates").begin_array();
  for (const RecoveryCandidate& candidate : report.recovery_candidates) write(json, candidate);
  json.end_array();
  json.end_object();
  // The text is taken only after the outermost end_object, once every object and array opened
  // above is closed.
  return json.take();
}

}  // namespace orvane
