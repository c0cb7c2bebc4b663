#include "models/today_orvane_json.h"

#include "util/json_writer.h"

namespace orvane {
namespace {

void write(JsonWriter& json, const DomainHealth& domain) {
  json.begin_object()
      .key("label").value(domain.label)
      .key("headline").value(domain.headline)
      .key("detail").value(domain.detail)
      .key("value").value(domain.value)
      .key("metricLabel").value(domain.metric_label)
      .key("metricPercent").value(domain.metric_percent)
      .end_object();
}

void write(JsonWriter& json, const ApplicationImpact& impact) {
  json.begin_object()
      .key("name").value(impact.name)
      .key("memoryDisplay").value(impact.memory_display)
      .key("cpuDisplay").value(impact.cpu_display)
      .key("impactLabel").value(impact.impact_label)
      .key("detail").value(impact.detail)
      .key("careLabel").value(impact.care_label)
      .key("careDetail").value(impact.care_detail)
      .key("careEstimatedImprovement").value(impact.care_estimated_improvement)
      .key("actionKind").value(impact.action_kind)
      .key("actionTarget").value(impact.action_target)
      .key("actionLabel").value(impact.action_label)
      .key("showOpportunity").value(impact.show_opportunity)
      .key("protectedWork").value(impact.protected_work)
      .end_object();
}

void write(JsonWriter& json, const FocusContributor& contributor) {
  json.begin_object()
      .key("domain").value(to_string(contributor.domain))
      .key("label").value(contributor.label)
      .key("state").value(to_string(contributor.state))
      .key("risk").value(contributor.risk)
      .key("impactMinutes").value(contributor.impact_minutes)
      .key("reason").value(contributor.reason)
      .key("supportingMetrics").begin_array();
  for (const SupportingMetric& metric : contributor.supporting_metrics) {
    json.begin_object()
        .key("label").value(metric.label)
        .key("value").value(metric.value)
        .end_object();
  }
  json.end_array()
      .key("protectedWork").value(contributor.protected_work)
      .key("actionAvailable").value(contributor.action_available)
      .end_object();
}

void write(JsonWriter& json, const FocusPrediction& prediction) {
  json.begin_object()
      .key("remainingMinutes").value(prediction.remaining_minutes)
      .key("state").value(to_string(prediction.state))
      .key("confidence").value(prediction.confidence)
      .key("primaryReducer");
  if (prediction.primary_reducer) {
    write(json, *prediction.primary_reducer);
  } else {
    json.null();
  }
  json.key("contributors").begin_array();
  for (const FocusContributor& contributor : prediction.contributors) write(json, contributor);
  json.end_array()
      .key("lastUpdated").value(prediction.last_updated)
      .key("staleness").begin_object()
      .key("status").value(to_string(prediction.staleness.status))
      .key("ageSeconds").value(prediction.staleness.age_seconds)
      .end_object();
  const MenuBarState& menu = prediction.menu_bar_state;
  json.key("menuBarState").begin_object()
      .key("state").value(to_string(menu.state))
      .key("heartColor").value(menu.heart_color)
      .key("minutesLabel").value(menu.minutes_label)
      .key("showsMinutes").value(menu.shows_minutes)
      .key("criticalOrvane").value(menu.critical_orvane)
      .end_object();
  json.end_object();
}

void write(JsonWriter& json, const RecoveryCandidate& candidate) {
  json.begin_object()
      .key("domain").value(to_string(candidate.domain))
      .key("actionKind").value(candidate.action_kind)
      .key("target").value(candidate.target)
      .key("expectedGainMinutes").value(candidate.expected_gain_minutes)
      .key("estimatedInterruptionSeconds").value(candidate.estimated_interruption_seconds)
      .key("confidence").value(candidate.confidence)
      .key("safetyLevel").value(to_string(candidate.safety_level))
      .key("requiresConfirmation").value(candidate.requires_confirmation)
      .key("canAutomate").value(candidate.can_automate)
      .key("sessionPreservationRisk").value(to_string(candidate.session_preservation_risk))
      .key("reason").value(candidate.reason)
      .key("trustNotes").value(candidate.trust_notes)
      .end_object();
}

}  // namespace

std::string to_json(const TodayOrvane& report) {
  JsonWriter json;
  json.begin_object()
      .key("collectedAt").value(report.collected_at)
      .key("platform").value(report.platform)
      .key("systemScore").value(report.system_score)
      .key("healthState").value(to_string(report.health_state))
      .key("primaryExplanation").value(report.primary_explanation)
      .key("primaryRecommendation").value(report.primary_recommendation)
      .key("estimatedAdditionalWorkLabel").value(report.estimated_additional_work_label)
      .key("flowRemainingLabel").value(report.flow_remaining_label)
      .key("flowRemainingMinutes").value(report.flow_remaining_minutes);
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
  return json.take();
}

}  // namespace orvane
