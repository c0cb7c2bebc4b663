/*
 * Checks how recovery candidates are built from a snapshot, its domain scores and a report, and
 * how they are ranked by candidate_value. The tests cover the digit reading of gain labels, the
 * score thresholds that admit browser and storage candidates, which application action is taken,
 * every field of each candidate kind, and the ordering. The helpers build scores where every
 * domain except browser and storage_and_disk sits at 96, and a report whose top applications come
 * from application_impacts on the same snapshot. Candidates are compared as "kind:target" strings,
 * so those checks also fix their order.
 */
#include "evaluation/care_candidates.h"

#include <gtest/gtest.h>

#include <map>

#include "evaluation/application_impacts.h"
#include "evaluation/evaluate.h"
#include "evaluation_fixtures.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;

// Digits are gathered wherever they stand and joined, so "1a2b3" gives 123 and a minus sign is
// dropped. A value that no longer fits in int32 gives 0 rather than wrapping; that starts one past
// 2147483647.
TEST(CareCandidates, ParseMinutesReadsOnlyTheDigits) {
  struct Row {
    const char* text;
    int32_t minutes;
  };
  const Row rows[] = {
      {"+35 minutes", 35},
      {"+0 minutes", 0},
      {"no digits", 0},
      {"", 0},
      {"1a2b3", 123},
      {"-7 minutes", 7},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999999999999", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_minutes(row.text), row.minutes) << row.text;
}

// 96 sits above both thresholds tested below (70 for browser pressure, 58 for storage), so only
// the two given scores can admit candidates.
DomainScores scores_with(uint8_t browser_pressure, uint8_t storage_and_disk) {
  DomainScores scores;
  scores.system = scores.processor = scores.memory = scores.storage = scores.disk =
      scores.applications = scores.window_server = 96;
  scores.browser = browser_pressure;
  scores.renderer = 96;
  scores.storage_and_disk = storage_and_disk;
  return scores;
}

// The gain label becomes the guidance candidate's gain: a "+20 minutes" label gives the "wait"
// candidate 20. The storage detail and the primary explanation become the storage and guidance
// reasons.
TodayOrvane report_with(const SystemSnapshot& snapshot, const char* gain) {
  TodayOrvane report;
  report.top_applications = application_impacts(snapshot);
  report.primary_explanation = "The primary explanation.";
  report.estimated_additional_work_label = gain;
  report.storage_health.detail = "The storage detail.";
  return report;
}

// The guidance candidate has an empty target, so it shows as "wait:".
std::vector<std::string> kinds(const std::vector<RecoveryCandidate>& candidates) {
  std::vector<std::string> out;
  for (const RecoveryCandidate& c : candidates) out.push_back(c.action_kind + ":" + c.target);
  return out;
}

// The expected values fit gain times confidence, less a thirtieth of the interruption seconds,
// less 4 more for caution candidates. The guidance gives 35 × 0.5 = 17.5, the Chrome restart 35 ×
// 0.58 − 20/30 − 4 ≈ 15.633, and storage 15 × 0.45 − 180/30 = 0.75.
TEST(CareCandidates, TypicalValues) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Google Chrome", 6 * kGiB));
  std::vector<RecoveryCandidate> candidates =
      recovery_candidates(snapshot, scores_with(55, 55), report_with(snapshot, "+35 minutes"));
  ASSERT_EQ(candidates.size(), 3u);
  // The guidance candidate (17.5) outranks the browser restart (≈ 15.63), then storage (0.75).
  EXPECT_EQ(kinds(candidates), (std::vector<std::string>{"wait:", "restartApp:Google Chrome",
                                                         "openStorageSettings:Storage Settings"}));
  EXPECT_FLOAT_EQ(candidate_value(candidates[0]), 17.5f);
  EXPECT_NEAR(candidate_value(candidates[1]), 15.6333, 0.0001);
  EXPECT_FLOAT_EQ(candidate_value(candidates[2]), 0.75f);

  // Safari is quit rather than restarted, with a 10-second interruption: 35 × 0.58 − 10/30 − 4 ≈
  // 15.967. With storage at 96 and a "+0 minutes" gain, only the zero-valued guidance follows.
  SystemSnapshot safari = calm_snapshot();
  testing::add_browser(safari, testing::browser("Safari", 6 * kGiB));
  candidates = recovery_candidates(safari, scores_with(55, 96), report_with(safari, "+0 minutes"));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].action_kind, "quitApp");
  EXPECT_EQ(candidates[0].estimated_interruption_seconds, 10u);
  EXPECT_NEAR(candidate_value(candidates[0]), 15.9667, 0.0001);
  EXPECT_EQ(candidates[1].action_kind, "wait");
  EXPECT_FLOAT_EQ(candidate_value(candidates[1]), 0.0f);

  // With no browser pressure the candidate comes from the application impact, whose own gain gives
  // it a positive value though the report's label is "+0 minutes".
  SystemSnapshot firefox = calm_snapshot();
  firefox.applications = {testing::application("Firefox", 60)};  // "+25 minutes"
  candidates =
      recovery_candidates(firefox, scores_with(96, 96), report_with(firefox, "+0 minutes"));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].action_kind, "restartApp");
  EXPECT_NEAR(candidate_value(candidates[0]), 9.0833, 0.0001);
}

// Finder's restart works out as 5 × 0.55 − 5/30 − 4 ≈ −1.417, below the zero-valued guidance.
// Storage, at 15 × 0.45 − 6 = 0.75, leads.
TEST(CareCandidates, FinderRestartRanksLast) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications = {testing::application("Finder", 60)};  // "+5 minutes"
  const std::vector<RecoveryCandidate> candidates =
      recovery_candidates(snapshot, scores_with(96, 55), report_with(snapshot, "+0 minutes"));
  EXPECT_EQ(kinds(candidates), (std::vector<std::string>{"openStorageSettings:Storage Settings",
                                                         "wait:", "restartFinder:Finder"}));
  EXPECT_NEAR(candidate_value(candidates[2]), -1.4167, 0.0001);
  EXPECT_EQ(candidates[2].estimated_interruption_seconds, 5u);
}

// There is one candidate of each kind, so every field can be compared whole. Storage keeps a
// 15-minute gain of its own while guidance takes the report's 20.
TEST(CareCandidates, EveryFieldOfEachKind) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Firefox", 6 * kGiB, 5.0f, 4, uint64_t{7200}));
  snapshot.applications = {testing::application("Finder", 60)};
  const TodayOrvane report = report_with(snapshot, "+20 minutes");
  std::vector<RecoveryCandidate> candidates =
      recovery_candidates(snapshot, scores_with(55, 55), report);
  ASSERT_EQ(candidates.size(), 4u);
  // Creation order is application, browser, storage, guidance; sort them back by domain.
  std::map<FocusDomain, RecoveryCandidate> by_domain;
  for (const RecoveryCandidate& c : candidates) by_domain[c.domain] = c;

  EXPECT_EQ(by_domain[FocusDomain::applications],
            (RecoveryCandidate{FocusDomain::applications, "restartFinder", "Finder", 5, 5, 0.55f,
                               SafetyLevel::caution, true, true, SessionPreservationRisk::medium,
                               report.top_applications[0].care_detail,
                               "Only known safe application actions are exposed; protected active "
                               "work stays blocked."}));
  EXPECT_EQ(
      by_domain[FocusDomain::browser],
      (RecoveryCandidate{FocusDomain::browser, "restartApp", "Firefox", 35, 20, 0.58f,
                         SafetyLevel::caution, true, true, SessionPreservationRisk::medium,
                         browser_recommendation_explanation(snapshot.browser_health.browsers[0]),
                         "Browser session restoration is likely but not guaranteed; "
                         "confirmation remains required."}));
  EXPECT_EQ(by_domain[FocusDomain::storage],
            (RecoveryCandidate{FocusDomain::storage, "openStorageSettings", "Storage Settings", 15,
                               180, 0.45f, SafetyLevel::safe, false, true,
                               SessionPreservationRisk::none, "The storage detail.",
                               "Opening Settings is non-destructive; cleanup remains a user "
                               "decision."}));
  EXPECT_EQ(
      by_domain[FocusDomain::system],
      (RecoveryCandidate{FocusDomain::system, "wait", "", 20, 0, 0.5f, SafetyLevel::safe, false,
                         false, SessionPreservationRisk::none, "The primary explanation.",
                         "Guidance-only candidate preserves flow when no safe one-click "
                         "action is appropriate."}));
}

// Impacts not shown as opportunities are skipped, and after the first offered one the rest are
// ignored, so Slack gets no candidate.
TEST(CareCandidates, OnlyTheFirstOfferedActionAndNeverProtectedWork) {
  SystemSnapshot snapshot = calm_snapshot();
  TodayOrvane report = report_with(snapshot, "+0 minutes");
  ApplicationImpact first;
  first.action_kind = "quitApp";
  first.action_target = "Safari";
  first.show_opportunity = false;  // not offered: skipped
  ApplicationImpact second = first;
  second.show_opportunity = true;
  second.action_kind = "restartApp";
  second.action_target = "Figma";
  second.care_estimated_improvement = "+25 minutes";
  ApplicationImpact third = second;
  third.action_target = "Slack";
  report.top_applications = {first, second, third};
  std::vector<RecoveryCandidate> candidates =
      recovery_candidates(snapshot, scores_with(96, 96), report);
  EXPECT_EQ(kinds(candidates), (std::vector<std::string>{"restartApp:Figma", "wait:"}));

  // The Codex impact built by application_impacts yields no application candidate, leaving
  // guidance alone.
  snapshot.applications = {testing::application("Codex", 90)};
  report = report_with(snapshot, "+0 minutes");
  candidates = recovery_candidates(snapshot, scores_with(96, 96), report);
  EXPECT_EQ(kinds(candidates), (std::vector<std::string>{"wait:"}));
}

// Both thresholds are strict: scores of exactly 70 and 58 admit nothing, while 55 admits both. The
// restart depends on a browser in the snapshot passed, not on the report, which still lists Chrome
// in the last check.
TEST(CareCandidates, BrowserNeedsPressureBelowSeventyAndStorageBelowFiftyEight) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Google Chrome", 6 * kGiB));
  const TodayOrvane report = report_with(snapshot, "+0 minutes");
  EXPECT_EQ(kinds(recovery_candidates(snapshot, scores_with(70, 58), report)),
            (std::vector<std::string>{"wait:"}));
  EXPECT_EQ(kinds(recovery_candidates(snapshot, scores_with(55, 55), report)),
            (std::vector<std::string>{"restartApp:Google Chrome",
                                      "openStorageSettings:Storage Settings", "wait:"}));
  // Pressure without a browser running offers no restart.
  EXPECT_EQ(kinds(recovery_candidates(calm_snapshot(), scores_with(55, 96), report)),
            (std::vector<std::string>{"wait:"}));
}

// evaluate fills recovery_candidates itself. On the calm snapshot only guidance remains, with zero
// gain and so zero value.
TEST(CareCandidates, HealthyReportHoldsGuidanceAlone) {
  const TodayOrvane report = evaluate(calm_snapshot());
  ASSERT_EQ(report.recovery_candidates.size(), 1u);
  const RecoveryCandidate& guidance = report.recovery_candidates[0];
  EXPECT_EQ(guidance.action_kind, "wait");
  EXPECT_EQ(guidance.expected_gain_minutes, 0);
  EXPECT_EQ(guidance.reason, report.primary_explanation);
  EXPECT_FLOAT_EQ(candidate_value(guidance), 0.0f);
}

}  // namespace
}  // namespace orvane
