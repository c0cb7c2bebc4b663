/*
 * Runs evaluate on the calm fixture and on a strained snapshot derived from it, then checks the
 * whole TodayOrvane it returns. The calm case expects every domain to read healthy and only a wait
 * candidate. The strained case expects a lower score, the browser named as main reducer, the
 * 8-minute floor and three recovery candidates. It then passes the report through
 * flow_truth::apply and sync_focus_contracts and requires it to come back equal, so evaluate's
 * output must already be stable under both when no application is busy.
 */
#include "evaluation/evaluate.h"

#include <gtest/gtest.h>

#include "evaluation/focus_prediction.h"
#include "evaluation_fixtures.h"
#include "flow_truth/flow_adjustment.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;
using testing::kMiB;

// 384 minutes is shown as "6h 24m" (6 × 60 + 24). With no reducer, no top applications and a
// single wait candidate, the calm Mac gets nothing to act on.
TEST(Evaluate, CalmMacNeedsNothing) {
  const TodayOrvane report = evaluate(calm_snapshot());
  EXPECT_EQ(report.collected_at, "Unix 1700000000");
  EXPECT_EQ(report.platform, "macOS");
  EXPECT_EQ(report.system_score, 96);
  EXPECT_EQ(report.health_state, HealthState::healthy);
  EXPECT_EQ(report.primary_recommendation, "No action needed right now.");
  EXPECT_EQ(report.estimated_additional_work_label, "+0 minutes");
  EXPECT_EQ(report.flow_remaining_minutes, 384u);
  EXPECT_EQ(report.flow_remaining_label, "6h 24m");
  EXPECT_EQ(report.focus_prediction.remaining_minutes, 384u);
  EXPECT_FALSE(report.focus_prediction.primary_reducer.has_value());
  EXPECT_EQ(report.memory_health.label, "OK");
  EXPECT_EQ(report.storage_health.headline, "Disk space has room.");
  EXPECT_EQ(report.processor_health.headline, "Processor has room.");
  EXPECT_EQ(report.browser_health.label, "Healthy");
  EXPECT_EQ(report.application_health.headline, "Applications look steady.");
  EXPECT_TRUE(report.top_applications.empty());
  // ASSERT rather than EXPECT, so the test stops before indexing [0] of an empty list.
  ASSERT_EQ(report.recovery_candidates.size(), 1u);
  EXPECT_EQ(report.recovery_candidates[0].action_kind, "wait");
}

// 16 GiB with 0.6 GiB free and 3 GiB of swap, the processor at 85 %, the disk busy at 130 MB/s,
// and Google Chrome holding 8 GiB in 60 renderers (one of 5 GiB) after 30000 seconds.
SystemSnapshot strained_snapshot() {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.cpu_user_percent = 60.0f;
  snapshot.cpu_system_percent = 25.0f;
  snapshot.cpu_idle_percent = 15.0f;
  // 6 × kGiB / 10 truncates to 644245094 bytes, about 614.4 MiB, which the memory detail checked
  // below reports as 614 MB.
  snapshot.memory_available_bytes = 6 * kGiB / 10;
  // Used memory is recomputed as total minus available so the two figures stay consistent.
  snapshot.memory_used_bytes = snapshot.memory_total_bytes - snapshot.memory_available_bytes;
  snapshot.swap_total_bytes = 4 * kGiB;
  snapshot.swap_used_bytes = 3 * kGiB;
  snapshot.disk_mb_per_second = 130.0f;
  BrowserSnapshot chrome;
  chrome.name = "Google Chrome";
  chrome.memory_bytes = 8 * kGiB;
  chrome.cpu_percent = 40.0f;
  chrome.process_count = 70;
  chrome.renderer_count = 60;
  chrome.renderer_memory_bytes = 15 * kGiB / 2;
  chrome.largest_renderer_bytes = 5 * kGiB;
  // 30000 seconds is about 8.3 hours, which the explanation checked below shows as 8 hours.
  chrome.oldest_process_seconds = 30000;
  // add_browser also folds Chrome's renderers into the renderer summary and names it busiest.
  testing::add_browser(snapshot, chrome);
  snapshot.applications = {testing::application("Slack", 10.0f, 500 * kMiB)};
  return snapshot;
}

TEST(Evaluate, StrainedMacPointsAtTheBrowser) {
  const SystemSnapshot snapshot = strained_snapshot();
  TodayOrvane report = evaluate(snapshot);

  // 0.28×42 + 0.22×55 + 0.18×30 + 0.12×96 + 0.08×55 + 0.06×55 + 0.04×38 + 0.02×96 = 51.92
  EXPECT_EQ(report.system_score, 52);
  EXPECT_EQ(report.health_state, HealthState::attention);
  EXPECT_EQ(report.primary_recommendation, "Restart Google Chrome at your next natural break.");
  // The +35 minutes here is the expected gain of the first (wait) recovery candidate checked
  // below.
  EXPECT_EQ(report.estimated_additional_work_label, "+35 minutes");
  EXPECT_NE(report.primary_explanation.find(" It has been running for 8 hours. "),
            std::string::npos);

  EXPECT_EQ(report.memory_health.label, "Later");
  EXPECT_EQ(report.memory_health.detail,
            "Only 614 MB remains. Swap is building up, so the Mac may start feeling less "
            "responsive.");
  EXPECT_EQ(report.storage_health.label, "Later");
  EXPECT_EQ(report.storage_health.headline, "Disk is busy right now.");
  EXPECT_EQ(report.processor_health.headline, "Processor reserve is getting low.");
  EXPECT_EQ(report.browser_health.label, "Care");
  EXPECT_EQ(report.browser_health.headline, "Google Chrome is likely affecting smoothness.");
  EXPECT_EQ(report.application_health.label, "OK");

  // Bonuses and terms saturate the pressure; the floor of 8 minutes holds.
  EXPECT_EQ(report.flow_remaining_minutes, 8u);
  EXPECT_EQ(report.flow_remaining_label, "8m");
  EXPECT_EQ(report.focus_prediction.state, FocusState::red);
  EXPECT_TRUE(report.focus_prediction.menu_bar_state.critical_orvane);
  ASSERT_TRUE(report.focus_prediction.primary_reducer.has_value());
  EXPECT_EQ(report.focus_prediction.primary_reducer->label, "Browser");
  EXPECT_FLOAT_EQ(report.focus_prediction.primary_reducer->risk, 1.0f);
  EXPECT_NEAR(report.focus_prediction.confidence, 0.664, 0.0001);

  // The order is checked too: the wait candidate first, then the Chrome restart, then storage
  // settings.
  ASSERT_EQ(report.recovery_candidates.size(), 3u);
  EXPECT_EQ(report.recovery_candidates[0].action_kind, "wait");
  EXPECT_EQ(report.recovery_candidates[0].expected_gain_minutes, 35);
  EXPECT_EQ(report.recovery_candidates[1].target, "Google Chrome");
  EXPECT_EQ(report.recovery_candidates[2].action_kind, "openStorageSettings");

  // Slack at 10 % is no reason for the flow adjustment to step in.
  const TodayOrvane before = report;
  // Copying the report first lets the comparison prove that apply plus sync left every field as
  // evaluate produced it.
  flow_truth::apply(snapshot, report);
  sync_focus_contracts(report);
  EXPECT_EQ(report, before);
}

}  // namespace
}  // namespace orvane
