/*
 * Tests flow_truth::apply, which takes a snapshot and its evaluated report. When an application or
 * the desktop is busy, it caps the score at 57 and the focus minutes at 52 and rewrites the
 * application texts, the recommendation and the care fields of the impact it names. Each test
 * builds a calm snapshot, adds the busy parts, and uses evaluated() to pin the score and minutes
 * so apply starts from known values. The cases cover when apply stays out, that its caps only
 * lower values, desktop wording per platform, protected work and how the heaviest application is
 * chosen.
 */
#include "flow_truth/flow_adjustment.h"

#include <gtest/gtest.h>

#include "evaluation/evaluate.h"
#include "evaluation/focus_prediction.h"
#include "evaluation_fixtures.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;

// An evaluated report, then set to a given score and focus time as the adjustment would find it.
TodayOrvane evaluated(const SystemSnapshot& snapshot, uint8_t score, uint32_t minutes) {
  // evaluate supplies every other field; the score, health state and minutes are then overwritten
  // so each case starts where the test wants.
  TodayOrvane report = evaluate(snapshot);
  report.system_score = score;
  // For the values used here, 80 gives healthy, 57 attention and 35 critical.
  report.health_state = score >= 58   ? HealthState::healthy
                        : score >= 40 ? HealthState::attention
                                      : HealthState::critical;
  report.focus_prediction.remaining_minutes = minutes;
  // The sync brings the focus-derived fields into line with the new minutes, so the report is
  // consistent before apply sees it.
  sync_focus_contracts(report);
  return report;
}

// Figma at 40 % pulls 80 down to 57 and 300 minutes down to 52. That moves health to attention and
// focus to yellow, with "52m" wherever the minutes are shown.
TEST(FlowAdjustment, BusyApplicationCapsScoreAndMinutes) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications = {testing::application("Figma", 40)};
  TodayOrvane report = evaluated(snapshot, 80, 300);
  const TodayOrvane before = report;
  flow_truth::apply(snapshot, report);

  EXPECT_EQ(report.system_score, 57);
  EXPECT_EQ(report.health_state, HealthState::attention);
  EXPECT_EQ(report.focus_prediction.remaining_minutes, 52u);
  EXPECT_EQ(report.flow_remaining_minutes, 52u);
  EXPECT_EQ(report.flow_remaining_label, "52m");
  EXPECT_EQ(report.focus_prediction.state, FocusState::yellow);
  EXPECT_EQ(report.focus_prediction.menu_bar_state.minutes_label, "52m");

  EXPECT_EQ(report.application_health.headline, "Figma is using active CPU.");
  EXPECT_EQ(report.application_health.detail,
            "Figma is doing enough work to affect smooth app switching.");
  // Only the texts change; the application's value stays as evaluate computed it.
  EXPECT_EQ(report.application_health.value, before.application_health.value);
  EXPECT_EQ(report.primary_recommendation, "Review Figma before opening another heavy app.");
  EXPECT_EQ(report.primary_explanation,
            "Application CPU is high enough to explain the sluggishness you felt.");
  EXPECT_EQ(report.estimated_additional_work_label, "+0 minutes");

  // Figma's impact gets care texts without an action: action_kind "none", no gain, and not
  // protected.
  const ApplicationImpact& impact = report.top_applications[0];
  EXPECT_EQ(impact.care_label, "Let Figma settle before heavier apps");
  EXPECT_EQ(impact.care_detail,
            "Figma is using enough processor time to make app switching feel slower. Orvane does "
            "not have a safe one-click action for it yet.");
  EXPECT_EQ(impact.care_estimated_improvement, "+0 minutes");
  EXPECT_EQ(impact.action_kind, "none");
  EXPECT_FALSE(impact.protected_work);

  // What the adjustment never touches.
  EXPECT_EQ(report.recovery_candidates, before.recovery_candidates);
  EXPECT_EQ(report.focus_prediction.contributors, before.focus_prediction.contributors);
  EXPECT_EQ(report.memory_health, before.memory_health);
  EXPECT_EQ(report.processor_health, before.processor_health);
}

TEST(FlowAdjustment, QuietMachinesAreLeftAlone) {
  struct Row {
    const char* why;
    float app_cpu;     // below 0: no application
    float server_cpu;  // below 0: no window server
  };
  const Row rows[] = {
      {"application at 30 %", 30.0f, -1.0f},
      {"application at 34.9 % and a calm desktop", 34.9f, 34.9f},
      {"nothing but a calm desktop", -1.0f, 20.0f},
      {"nothing at all", -1.0f, -1.0f},
  };
  // Each row starts from a fresh calm snapshot, and why is printed on failure to name the row.
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    if (row.app_cpu >= 0) snapshot.applications = {testing::application("Figma", row.app_cpu)};
    if (row.server_cpu >= 0) snapshot.window_server = testing::window_server(row.server_cpu);
    const TodayOrvane before = evaluated(snapshot, 80, 300);
    TodayOrvane report = before;
    flow_truth::apply(snapshot, report);
    EXPECT_EQ(report, before) << row.why;
  }
}

// A critical 35 stays 35 and critical, since 57 would raise it, while 300 minutes still drop to
// 52.
TEST(FlowAdjustment, CapsOnlyLowerThings) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications = {testing::application("Figma", 60)};

  TodayOrvane critical = evaluated(snapshot, 35, 300);
  flow_truth::apply(snapshot, critical);
  EXPECT_EQ(critical.system_score, 35);
  EXPECT_EQ(critical.health_state, HealthState::critical);
  EXPECT_EQ(critical.focus_prediction.remaining_minutes, 52u);
  EXPECT_EQ(critical.application_health.headline, "Figma is using active CPU.");

  struct Row {
    uint32_t minutes, after;
  };
  // Minutes above 52 come down to 52 and those at or below stay; a score of 57 keeps the attention
  // state.
  for (const Row& row : {Row{53, 52}, Row{52, 52}, Row{40, 40}, Row{14, 14}}) {
    TodayOrvane report = evaluated(snapshot, 57, row.minutes);
    flow_truth::apply(snapshot, report);
    EXPECT_EQ(report.focus_prediction.remaining_minutes, row.after) << row.minutes;
    EXPECT_EQ(report.flow_remaining_minutes, row.after) << row.minutes;
    EXPECT_EQ(report.health_state, HealthState::attention);
  }
}

// Safari at 20 % and Orvane Helper at 90 % are not the ones named. With the window server at 50 %,
// the desktop is blamed instead, and the score still caps at 57.
TEST(FlowAdjustment, BusyDesktopWithOnlyBrowsersAndOurselves) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Safari", 2 * kGiB));
  snapshot.applications = {testing::application("Safari", 20),
                           testing::application("Orvane Helper", 90)};
  snapshot.window_server = testing::window_server(50.0f);
  TodayOrvane report = evaluated(snapshot, 90, 300);
  // A desktop impact offering an action, to see the desktop texts take it away.
  report.top_applications.push_back(report.top_applications[0]);
  report.top_applications.back().name = "Desktop responsiveness";
  report.top_applications.back().show_opportunity = true;
  report.top_applications.back().action_kind = "restartApp";
  flow_truth::apply(snapshot, report);

  EXPECT_EQ(report.system_score, 57);
  EXPECT_EQ(report.application_health.headline, "Desktop responsiveness is working hard.");
  EXPECT_EQ(report.application_health.detail,
            "Window movement and app opening can feel slower while desktop CPU is high.");
  EXPECT_EQ(report.primary_recommendation,
            "Let the desktop settle before opening another heavy app.");
  EXPECT_EQ(report.primary_explanation,
            "Desktop responsiveness is under enough CPU pressure to explain sluggishness.");
  EXPECT_EQ(report.estimated_additional_work_label, "+0 minutes");
  const ApplicationImpact& desktop = report.top_applications.back();
  EXPECT_EQ(desktop.care_label, "Review desktop responsiveness");
  EXPECT_EQ(desktop.care_detail,
            "Desktop responsiveness can spike while macOS is drawing windows, switching apps, or "
            "opening something heavy. Keep working for now and restart the Mac later only if it "
            "stays heavy.");
  EXPECT_EQ(desktop.care_estimated_improvement, "+0 minutes");
  EXPECT_EQ(desktop.action_kind, "none");
  EXPECT_FALSE(desktop.show_opportunity);
  EXPECT_EQ(desktop.action_target, "");
  // The Safari impact keeps its quit action.
  EXPECT_EQ(report.top_applications[0].action_kind, "quitApp");

  // ScopedLayout switches the platform layout to Linux for the rest of the test. The desktop care
  // detail then speaks of the system and the computer rather than macOS and the Mac.
  testing::ScopedLayout linux_layout(platform::Layout::kLinux);
  TodayOrvane on_linux = evaluated(snapshot, 90, 300);
  on_linux.top_applications.push_back(on_linux.top_applications[0]);
  on_linux.top_applications.back().name = "Desktop responsiveness";
  flow_truth::apply(snapshot, on_linux);
  EXPECT_EQ(on_linux.top_applications.back().care_detail,
            "Desktop responsiveness can spike while the system is drawing windows, switching apps, "
            "or opening something heavy. Keep working for now and restart the computer later only "
            "if it stays heavy.");
}

// With the window server busy but ordinary applications present, the busiest of them is named
// instead of the desktop (Notes at 10 % over Slack at 5 %), and the minutes still cap at 52.
TEST(FlowAdjustment, BusyDesktopNamesTheHeaviestApplication) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications = {testing::application("Notes", 10), testing::application("Slack", 5)};
  snapshot.window_server = testing::window_server(50.0f);
  TodayOrvane report = evaluated(snapshot, 90, 300);
  flow_truth::apply(snapshot, report);
  EXPECT_EQ(report.primary_recommendation, "Review Notes before opening another heavy app.");
  EXPECT_EQ(report.flow_remaining_minutes, 52u);
}

// An application named Codex at 60 % gets its own protected wording and protected_work set,
// instead of the review advice Figma gets.
TEST(FlowAdjustment, CodexIsProtected) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications = {testing::application("Codex", 60)};
  TodayOrvane report = evaluated(snapshot, 80, 300);
  flow_truth::apply(snapshot, report);
  EXPECT_EQ(report.primary_recommendation, "Let Codex finish before heavier apps.");
  EXPECT_EQ(report.application_health.detail,
            "Codex is actively working. Opening Chrome can feel slow until this settles.");
  EXPECT_EQ(report.top_applications[0].care_label, "Let Codex finish before heavier apps");
  EXPECT_EQ(report.top_applications[0].care_detail,
            "Codex is protected active work. Keep going, then reassess once this task is "
            "finished.");
  EXPECT_TRUE(report.top_applications[0].protected_work);
}

TEST(FlowAdjustment, HeaviestCandidateCountsMemoryAndTakesTheLaterOnATie) {
  SystemSnapshot snapshot = calm_snapshot();
  // 40 % + 0 GiB and 36 % + 1 GiB weigh the same (4 points per GiB): the later one is named.
  snapshot.applications = {testing::application("Figma", 40, 0),
                           testing::application("Cursor", 36, kGiB)};
  // By the stated weighting, Figma scores 40 and Cursor 36 + 4 = 40, so the tie goes to Cursor,
  // the later entry.
  TodayOrvane report = evaluated(snapshot, 80, 300);
  flow_truth::apply(snapshot, report);
  EXPECT_EQ(report.primary_recommendation, "Review Cursor before opening another heavy app.");

  // An application named WindowServer is reported as Desktop responsiveness in both the headline
  // and the care label.
  snapshot.applications = {testing::application("WindowServer", 45, 0)};
  report = evaluated(snapshot, 80, 300);
  flow_truth::apply(snapshot, report);
  EXPECT_EQ(report.application_health.headline, "Desktop responsiveness is using active CPU.");
  EXPECT_EQ(report.top_applications[0].care_label,
            "Let Desktop responsiveness settle before heavier apps");
}

}  // namespace
}  // namespace orvane
