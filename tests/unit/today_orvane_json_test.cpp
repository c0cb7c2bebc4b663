/*
 * Tests the JSON writer for the TodayOrvane report. A hand-filled sample report must serialize to
 * one exact string, which pins key names, key order, escaping and short float forms. A trimmed
 * copy shows how absent and empty values are written, the enum names are checked one by one, and a
 * report evaluated from the calm snapshot fixture is spot-checked. Every field in sample_report
 * holds a distinct short value, so a swapped or misplaced key shows up as a mismatch in the
 * expected string.
 */
#include "models/today_orvane_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "evaluation/evaluate.h"
#include "evaluation_fixtures.h"

namespace orvane {
namespace {

TodayOrvane sample_report() {
  TodayOrvane report;
  report.collected_at = "Unix 1700000000";
  report.platform = "macOS";
  report.system_score = 57;
  report.health_state = HealthState::attention;
  // The inner quotes test escaping; the expected JSON holds them as backslash-quote.
  report.primary_explanation = "Say \"why\".";
  report.primary_recommendation = "Restart Safari.";
  report.estimated_additional_work_label = "+35 minutes";
  report.flow_remaining_label = "52m";
  report.flow_remaining_minutes = 52;
  // The positional order is label, headline, detail, value, metric label, metric percent, status,
  // then a number. The expected string shows that neither the status nor the number is written.
  report.memory_health = {"OK", "mh", "md", "mv", "ml", "63%", DomainStatus::ok, 63};
  report.storage_health = {"Later", "sh", "sd", "sv", "sl", "90%", DomainStatus::later, 90};
  report.processor_health = {"Care", "ph", "pd", "pv", "pl", "99%", DomainStatus::care, 99};
  report.browser_health = {"Healthy", "bh", "bd", "bv", "bl", "", DomainStatus::healthy, {}};
  report.application_health = {"OK", "ah", "ad", "av", "al", "", DomainStatus::ok, {}};
  ApplicationImpact impact;
  impact.name = "Safari";
  impact.memory_display = "1.2 GB";
  impact.cpu_display = "4.0%";
  impact.impact_label = "il";
  impact.detail = "d";
  impact.care_label = "cl";
  impact.care_detail = "cd";
  impact.care_estimated_improvement = "+35 minutes";
  impact.action_kind = "quitApp";
  impact.action_target = "Safari";
  impact.action_label = "Quit Safari";
  impact.show_opportunity = true;
  impact.protected_work = false;
  report.top_applications = {impact};

  FocusContributor memory;
  memory.domain = FocusDomain::memory;
  memory.label = "Memory";
  memory.state = FocusState::orange;
  // 1 − 70/100 in float is not exactly 0.3, yet the expected text is 0.3, so the writer prints the
  // shortest form that reads back as the same float.
  memory.risk = 1.0f - 70.0f / 100.0f;
  memory.impact_minutes = 48;
  memory.reason = "r";
  memory.supporting_metrics = {{"Current signal", "x"}};
  memory.protected_work = true;
  memory.action_available = false;
  FocusContributor desktop;
  desktop.domain = FocusDomain::desktop;
  desktop.label = "WindowServer activity";
  desktop.state = FocusState::red;
  // JSON has no NaN, so this risk is expected to come out as null.
  desktop.risk = std::numeric_limits<float>::quiet_NaN();
  desktop.impact_minutes = 0;
  desktop.reason = "q";
  // supporting_metrics and protected_work keep their defaults here, and the expected string shows
  // them as [] and false.
  desktop.action_available = true;
  FocusPrediction& prediction = report.focus_prediction;
  prediction.remaining_minutes = 52;
  prediction.state = FocusState::yellow;
  prediction.confidence = 0.85f;
  prediction.primary_reducer = memory;
  // memory serves as both the primary reducer and the first contributor, so the expected string
  // splices contributor_memory in twice.
  prediction.contributors = {memory, desktop};
  prediction.last_updated = "Unix 1700000000";
  prediction.staleness = {StalenessStatus::stale, 7};
  // The positions map to state, heartColor, minutesLabel, showsMinutes and criticalOrvane, in that
  // key order.
  prediction.menu_bar_state = {FocusState::yellow, "yellow", "52m", true, false};

  RecoveryCandidate candidate;
  candidate.domain = FocusDomain::browser;
  candidate.action_kind = "quitApp";
  candidate.target = "Safari";
  candidate.expected_gain_minutes = 35;
  candidate.estimated_interruption_seconds = 10;
  candidate.confidence = 0.58f;
  candidate.safety_level = SafetyLevel::caution;
  candidate.requires_confirmation = true;
  candidate.can_automate = true;
  candidate.session_preservation_risk = SessionPreservationRisk::medium;
  candidate.reason = "because";
  candidate.trust_notes = "notes";
  report.recovery_candidates = {candidate};
  return report;
}

TEST(TodayOrvaneJson, FullReportKeysInOrderAndShortFloats) {
  // The memory contributor's JSON is built once so its two appearances in the expected text cannot
  // drift apart.
  const std::string contributor_memory =
      R"({"domain":"memory","label":"Memory","state":"orange","risk":0.3,"impactMinutes":48,)"
      R"("reason":"r","supportingMetrics":[{"label":"Current signal","value":"x"}],)"
      R"("protectedWork":true,"actionAvailable":false})";
  const std::string expected =
      R"({"collectedAt":"Unix 1700000000","platform":"macOS","systemScore":57,)"
      R"("healthState":"attention","primaryExplanation":"Say \"why\".",)"
      R"("primaryRecommendation":"Restart Safari.","estimatedAdditionalWorkLabel":"+35 minutes",)"
      R"("flowRemainingLabel":"52m","flowRemainingMinutes":52,)"
      R"("memoryHealth":{"label":"OK","headline":"mh","detail":"md","value":"mv",)"
      R"("metricLabel":"ml","metricPercent":"63%"},)"
      R"("storageHealth":{"label":"Later","headline":"sh","detail":"sd","value":"sv",)"
      R"("metricLabel":"sl","metricPercent":"90%"},)"
      R"("processorHealth":{"label":"Care","headline":"ph","detail":"pd","value":"pv",)"
      R"("metricLabel":"pl","metricPercent":"99%"},)"
      R"("browserHealth":{"label":"Healthy","headline":"bh","detail":"bd","value":"bv",)"
      R"("metricLabel":"bl","metricPercent":""},)"
      R"("applicationHealth":{"label":"OK","headline":"ah","detail":"ad","value":"av",)"
      R"("metricLabel":"al","metricPercent":""},)"
      R"("topApplications":[{"name":"Safari","memoryDisplay":"1.2 GB","cpuDisplay":"4.0%",)"
      R"("impactLabel":"il","detail":"d","careLabel":"cl","careDetail":"cd",)"
      R"("careEstimatedImprovement":"+35 minutes","actionKind":"quitApp","actionTarget":"Safari",)"
      R"("actionLabel":"Quit Safari","showOpportunity":true,"protectedWork":false}],)"
      R"("focusPrediction":{"remainingMinutes":52,"state":"yellow","confidence":0.85,)"
      R"("primaryReducer":)" +
      contributor_memory + R"(,"contributors":[)" + contributor_memory +
      R"(,{"domain":"desktop","label":"WindowServer activity","state":"red","risk":null,)"
      R"("impactMinutes":0,"reason":"q","supportingMetrics":[],"protectedWork":false,)"
      R"("actionAvailable":true}],)"
      R"("lastUpdated":"Unix 1700000000","staleness":{"status":"stale","ageSeconds":7},)"
      R"("menuBarState":{"state":"yellow","heartColor":"yellow","minutesLabel":"52m",)"
      R"("showsMinutes":true,"criticalOrvane":false}},)"
      R"("recoveryCandidates":[{"domain":"browser","actionKind":"quitApp","target":"Safari",)"
      R"("expectedGainMinutes":35,"estimatedInterruptionSeconds":10,"confidence":0.58,)"
      R"("safetyLevel":"caution","requiresConfirmation":true,"canAutomate":true,)"
      R"("sessionPreservationRisk":"medium","reason":"because","trustNotes":"notes"}]})";
  // Exact equality, so any change of key order, spacing or float form fails here.
  EXPECT_EQ(to_json(sample_report()), expected);
}

TEST(TodayOrvaneJson, AbsentReducerIsNullAndEmptyListsStay) {
  TodayOrvane report = sample_report();
  report.top_applications.clear();
  // With the optional reducer reset and the lists cleared, the reducer is written as null and
  // empty lists stay as [] rather than being dropped.
  report.focus_prediction.primary_reducer.reset();
  report.focus_prediction.contributors.clear();
  report.recovery_candidates.clear();
  const std::string json = to_json(report);
  EXPECT_NE(json.find(R"("topApplications":[],"focusPrediction":)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("primaryReducer":null,"contributors":[],"lastUpdated")"),
            std::string::npos)
      << json;
  // recoveryCandidates is the last key, so the closing brace follows its empty list directly.
  EXPECT_NE(json.find(R"("recoveryCandidates":[]})"), std::string::npos) << json;
}

TEST(TodayOrvaneJson, EnumerationNames) {
  EXPECT_STREQ(to_string(HealthState::healthy), "healthy");
  EXPECT_STREQ(to_string(HealthState::critical), "critical");
  EXPECT_STREQ(to_string(FocusState::green), "green");
  EXPECT_STREQ(to_string(FocusState::red), "red");
  const std::pair<FocusDomain, const char*> domains[] = {
      {FocusDomain::applications, "applications"}, {FocusDomain::memory, "memory"},
      {FocusDomain::processor, "processor"},       {FocusDomain::browser, "browser"},
      {FocusDomain::storage, "storage"},           {FocusDomain::disk, "disk"},
      {FocusDomain::desktop, "desktop"},           {FocusDomain::system, "system"}};
  // All eight focus domains are checked against their names.
  for (const auto& [domain, name] : domains) EXPECT_STREQ(to_string(domain), name);
  EXPECT_STREQ(to_string(SafetyLevel::safe), "safe");
  EXPECT_STREQ(to_string(SafetyLevel::restricted), "restricted");
  EXPECT_STREQ(to_string(SafetyLevel::blocked), "blocked");
  EXPECT_STREQ(to_string(SessionPreservationRisk::none), "none");
  EXPECT_STREQ(to_string(SessionPreservationRisk::low), "low");
  EXPECT_STREQ(to_string(SessionPreservationRisk::high), "high");
  EXPECT_STREQ(to_string(SessionPreservationRisk::unknown), "unknown");
  EXPECT_STREQ(to_string(StalenessStatus::fresh), "fresh");
  EXPECT_STREQ(to_string(StalenessStatus::unknown), "unknown");
}

TEST(TodayOrvaneJson, EvaluatedCalmReport) {
  // The report comes from evaluate run on the calm snapshot fixture, not from hand-set fields.
  // rfind with position 0 finds the text only at the very start, so it tests a prefix.
  const std::string json = to_json(evaluate(testing::calm_snapshot()));
  EXPECT_EQ(json.rfind(R"({"collectedAt":"Unix 1700000000","platform":"macOS","systemScore":96,)"
                       R"("healthState":"healthy",)",
                       0),
            0u)
      << json;
  // 384 minutes = 6 × 60 + 24, shown as 6h 24m.
  EXPECT_NE(json.find(R"("flowRemainingLabel":"6h 24m","flowRemainingMinutes":384,)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("topApplications":[],)"), std::string::npos);
  EXPECT_NE(json.find(R"("primaryReducer":null,)"), std::string::npos);
  EXPECT_NE(json.find(R"("browserHealth":{"label":"Healthy",)"), std::string::npos);
  EXPECT_NE(json.find(R"("confidence":0.5,)"), std::string::npos);  // the guidance candidate
}

}  // namespace
}  // namespace orvane
