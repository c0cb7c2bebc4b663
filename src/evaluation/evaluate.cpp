/*
 * Builds the Today report from one snapshot. The domain scores are computed once and every later
 * stage reads them. Each result goes into the report before any later stage that needs it runs.
 */
#include "evaluation/evaluate.h"

#include "evaluation/application_impacts.h"
#include "evaluation/care_candidates.h"
#include "evaluation/domain_health.h"
#include "evaluation/focus_prediction.h"
#include "evaluation/primary_recommendation.h"

namespace orvane {

TodayOrvane evaluate(SystemSnapshot snapshot) {
  TodayOrvane report;
  report.collected_at = snapshot.collected_at;
  report.measured_at = snapshot.measured_at;
  report.platform = snapshot.platform;

  const DomainScores scores = score_domains(snapshot);
  report.system_score = scores.system;
  report.health_state = health_state_for_score(scores.system);
  DomainRecords records = domain_records(snapshot, scores);

  report.top_applications = application_impacts(snapshot);

  PrimaryRecommendation recommendation = primary_recommendation(snapshot, scores);
  report.primary_recommendation = std::move(recommendation.title);
  report.primary_explanation = std::move(recommendation.explanation);
  report.estimated_additional_work_label = std::move(recommendation.gain_label);

  // Reads records and top_applications, so it must come after both exist and before the records
  // are moved out below.
  report.focus_prediction = predict_focus(snapshot, scores, records, report.top_applications);

  report.memory_health = std::move(records.memory);
  report.storage_health = std::move(records.storage);
  report.processor_health = std::move(records.processor);
  report.browser_health = std::move(records.browser);
  report.application_health = std::move(records.applications);

  // Gets the report only after the health records and the focus prediction are in it.
  report.recovery_candidates = recovery_candidates(snapshot, scores, report);
  // Sets the report's flow minutes and label from the prediction, last, so they match its final
  // minutes.
  sync_focus_contracts(report);
  return report;
}

}  // namespace orvane
