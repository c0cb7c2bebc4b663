/*
 * Tests the focus prediction from snapshot and scores to minutes, state, confidence and
 * contributors. Each test builds a snapshot, usually the calm fixture, and picks domain scores
 * either from score_domains or from a uniform fill. It then runs the same pipeline the local
 * predict helper wraps: domain records and application impacts, both derived from those inputs,
 * feed predict_focus. Table-driven tests fix the boundaries of prediction_state,
 * menu_bar_state_for_minutes and flow_label, and the last test checks that sync_focus_contracts
 * rederives the report's dependent fields after direct edits. Several expected numbers are traced
 * in the test comments, so changing a weight in the model means redoing those traces.
 */
#include "evaluation/focus_prediction.h"

#include <gtest/gtest.h>

#include <map>

#include "evaluation/application_impacts.h"
#include "evaluation_fixtures.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;
using testing::kMiB;

// Sets all ten score fields to one value through chained assignment; tests then lower one or two
// fields so that a single domain's effect can be read from the result.
DomainScores uniform_scores(uint8_t score) {
  DomainScores scores;
  scores.system = scores.processor = scores.memory = scores.storage = scores.disk =
      scores.storage_and_disk = scores.applications = scores.browser = scores.renderer =
          scores.window_server = score;
  return scores;
}

// Records and impacts come from the same snapshot and scores passed to predict_focus, so each
// test's expectations depend only on these two inputs.
FocusPrediction predict(const SystemSnapshot& snapshot, const DomainScores& scores) {
  return predict_focus(snapshot, scores, domain_records(snapshot, scores),
                       application_impacts(snapshot));
}

// Returns a copy of the first contributor with the given domain. When none matches it records a
// non-fatal failure and returns a default contributor, so later checks still run, but against
// empty values.
FocusContributor contributor(const FocusPrediction& prediction, FocusDomain domain) {
  for (const FocusContributor& c : prediction.contributors) {
    if (c.domain == domain) return c;
  }
  ADD_FAILURE() << "no contributor for " << to_string(domain);
  return {};
}

// Keeps the contributors' order, so comparing the result against kSignalOrder checks sorting as
// well as membership.
std::vector<std::string> labels(const std::vector<FocusContributor>& contributors) {
  std::vector<std::string> out;
  for (const FocusContributor& c : contributors) out.push_back(c.label);
  return out;
}

// The order contributors keep when their risks tie; both uniform-score tests compare the whole
// label list against it.
const std::vector<std::string> kSignalOrder = {
    "Memory",        "Browser", "Processor", "Applications", "WindowServer activity",
    "Disk activity", "Storage"};

// Scored for real, the calm snapshot gives every contributor risk 0.04, that is 1 − 96 ÷ 100. The
// impacts still fall from 9 to 2 down the list, so equal risks do not mean equal minutes.
TEST(FocusPrediction, EveryDomainAtNinetySix) {
  const SystemSnapshot snapshot = calm_snapshot();
  const FocusPrediction prediction = predict(snapshot, score_domains(snapshot));

  EXPECT_EQ(prediction.remaining_minutes, 384u);
  EXPECT_EQ(prediction.state, FocusState::green);
  EXPECT_NEAR(prediction.confidence, 0.8488, 0.00005);  // the missing window server costs 0.06
  EXPECT_FALSE(prediction.primary_reducer.has_value());
  EXPECT_EQ(labels(prediction.contributors), kSignalOrder);  // equal risks keep signal order
  const int32_t impacts[] = {9, 7, 7, 5, 3, 2, 2};
  for (size_t i = 0; i < prediction.contributors.size(); ++i) {
    const FocusContributor& c = prediction.contributors[i];
    EXPECT_NEAR(c.risk, 0.04, 1e-6) << c.label;
    EXPECT_EQ(c.state, FocusState::green) << c.label;
    EXPECT_EQ(c.impact_minutes, impacts[i]) << c.label;
    EXPECT_FALSE(c.protected_work) << c.label;
  }
  EXPECT_EQ(prediction.last_updated, "Unix 1700000000");
  EXPECT_EQ(prediction.staleness, (PredictionStaleness{StalenessStatus::fresh, 0}));
  EXPECT_EQ(prediction.menu_bar_state,
            (MenuBarState{FocusState::green, "green", "", false, false}));

  SystemSnapshot with_server = snapshot;
  with_server.window_server = testing::window_server(2.0f);
  EXPECT_FLOAT_EQ(predict(with_server, score_domains(with_server)).confidence, 0.85f);
}

// Scores of 70 give each contributor risk 0.30. The minutes fall to 192, half of the 384 for
// scores of 96, but stay above 60, so the state is still green and the menu bar shows no label.
TEST(FocusPrediction, SevenRisksOfThirty) {
  const FocusPrediction prediction = predict(calm_snapshot(), uniform_scores(70));
  EXPECT_EQ(prediction.remaining_minutes, 192u);
  EXPECT_EQ(prediction.state, FocusState::green);
  EXPECT_EQ(prediction.menu_bar_state,
            (MenuBarState{FocusState::green, "green", "", false, false}));
  EXPECT_NEAR(prediction.confidence, 0.802, 0.00005);
  EXPECT_EQ(labels(prediction.contributors), kSignalOrder);
  const int32_t impacts[] = {48, 38, 38, 28, 14, 13, 9};
  for (size_t i = 0; i < prediction.contributors.size(); ++i) {
    EXPECT_NEAR(prediction.contributors[i].risk, 0.30, 1e-6);
    EXPECT_EQ(prediction.contributors[i].impact_minutes, impacts[i])
        << prediction.contributors[i].label;
  }
  // Every risk ties, so the last one listed is the primary reducer.
  ASSERT_TRUE(prediction.primary_reducer.has_value());
  EXPECT_EQ(prediction.primary_reducer->label, "Storage");
}

// Each row changes one snapshot field and checks one domain's risk. The scores stay at 96, whose
// own risk is 0.04, so any higher value comes from the snapshot pattern. The "idle 50 %" row shows
// that half-idle CPU adds nothing beyond that 0.04.
TEST(FocusPrediction, PatternRisksBeyondTheScores) {
  constexpr uint64_t kTotal = 1000000;
  struct Row {
    const char* why;
    void (*shape)(SystemSnapshot&);
    FocusDomain domain;
    float risk;
  };
  // Percentages are of kTotal = 1,000,000 bytes. For example, 50,000 bytes available is 95 % in
  // use, swap of 500,000 is half the memory, 190,000 is a 19 % renderer, and 100,000 bytes of
  // window server is 10 %.
  const Row rows[] = {
      {"95 % of memory in use", [](SystemSnapshot& s) { s.memory_available_bytes = 50000; },
       FocusDomain::memory, 0.7f},
      {"swap of half the memory", [](SystemSnapshot& s) { s.swap_used_bytes = 500000; },
       FocusDomain::memory, 1.0f},
      {"swap of a fifth", [](SystemSnapshot& s) { s.swap_used_bytes = 200000; },
       FocusDomain::memory, 1.0f / 3.0f},
      {"57 renderers",
       [](SystemSnapshot& s) {
         // The largest renderer is set to 10 bytes, so the size pattern stays quiet and only the
         // count of 57 renderers can raise the risk.
         BrowserSnapshot b = testing::browser("Firefox", 1000, 1.0f, 57);
         b.largest_renderer_bytes = 10;
         s.browser_health.browsers.push_back(b);
       },
       FocusDomain::browser, 0.5f},
      {"largest renderer at 19 %",
       [](SystemSnapshot& s) {
         // A single renderer keeps the count pattern quiet, so only the size of the largest
         // renderer can raise the risk.
         BrowserSnapshot b = testing::browser("Firefox", 1000, 1.0f, 1);
         b.largest_renderer_bytes = 190000;
         s.browser_health.browsers.push_back(b);
       },
       FocusDomain::browser, 0.5f},
      {"renderers at 29.5 % without a browser entry",
       [](SystemSnapshot& s) { s.renderer_health.total_renderer_memory_bytes = 295000; },
       FocusDomain::browser, 0.5f},
      {"idle 5 %", [](SystemSnapshot& s) { s.cpu_idle_percent = 5.0f; }, FocusDomain::processor,
       1.0f},
      {"idle 50 %", [](SystemSnapshot& s) { s.cpu_idle_percent = 50.0f; }, FocusDomain::processor,
       0.04f},
      {"window server at 10 %",
       [](SystemSnapshot& s) { s.window_server = testing::window_server(1.0f, 100000); },
       FocusDomain::desktop, 0.5f},
  };
  // Each row starts again from the calm snapshot, so no row's change leaks into the next one.
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    snapshot.memory_available_bytes = kTotal / 2;
    snapshot.memory_used_bytes = kTotal / 2;
    // The row's shape runs after the 50 % baseline, so its value replaces the baseline's. For
    // example, the 95 % row overwrites the available bytes while the used bytes stay at half.
    row.shape(snapshot);
    const FocusPrediction prediction = predict(snapshot, uniform_scores(96));
    EXPECT_NEAR(contributor(prediction, row.domain).risk, row.risk, 1e-6) << row.why;
  }
}

// Presses several domains at once and checks the remaining minutes that result when their pattern
// risks combine. The row comments trace the bonus terms and weighted sums behind each expected
// value.
TEST(FocusPrediction, PressureTermsCombine) {
  constexpr uint64_t kTotal = 1000000;
  // Scores stay at 96 so that no cap hides the curve; the risks come from the snapshot.
  struct Row {
    const char* why;
    uint64_t available;
    float idle;
    uint32_t renderers;      // 0: no browser
    uint64_t server_memory;  // 0: no window server
    uint32_t minutes;
  };
  const Row rows[] = {
      // Memory and processor at risk 1: two elevated (+0.03), processor bonus (+0.02), two
      // above 0.58 (+0.05), spread 0.96 (+0.04); weighted 0.472, so P = 0.612.
      {"two severe", 20000, 5.0f, 0, 0, 52},
      // Memory 0.7 with browser 0.364 and processor 0.367: one above 0.58 and three above 0.36
      // (+0.04), spread 0.66 (+0.04); weighted 0.335.
      {"one severe, three moderate", 50000, 24.0f, 48, 0, 129},
      // Memory 0.5, browser 0.364, processor 0.367, desktop 0.4: four above 0.36 (+0.03),
      // spread 0.46 (+0.02); weighted 0.314.
      {"four moderate", 70000, 24.0f, 48, 90000, 155},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    snapshot.memory_available_bytes = row.available;
    snapshot.memory_used_bytes = kTotal - row.available;
    snapshot.cpu_idle_percent = row.idle;
    // A zero renderer count leaves the browser list empty. Otherwise the largest renderer is held
    // at 100 bytes, so only the renderer count drives the browser risk.
    if (row.renderers != 0) {
      BrowserSnapshot b = testing::browser("Firefox", 10000, 1.0f, row.renderers);
      b.largest_renderer_bytes = 100;
      snapshot.browser_health.browsers.push_back(b);
    }
    // A zero leaves the calm snapshot's window server as it is, so desktop pressure enters only in
    // the "four moderate" row.
    if (row.server_memory != 0)
      snapshot.window_server = testing::window_server(1.0f, row.server_memory);
    EXPECT_EQ(predict(snapshot, uniform_scores(96)).remaining_minutes, row.minutes) << row.why;
  }
}

TEST(FocusPrediction, ScoresOfFiftyFiveCountAsElevated) {
  // Risk 1 − 55 ÷ 100 is 0.45 in 32-bit arithmetic, so two such domains add 0.03 to the bonus
  // term. The minutes sit under the one-hour cap, so the confidence shows it: spread 41 (+0.06),
  // risk spread 0.41 (+0.02), uncertainty 0.11.
  DomainScores scores = uniform_scores(96);
  scores.memory = 55;
  scores.processor = 55;
  const FocusPrediction prediction = predict(calm_snapshot(), scores);
  EXPECT_NEAR(prediction.confidence, 0.55 * 0.18 + 0.54 + 0.89 * 0.2 - 0.06, 0.00005);
  // Sixty minutes matches the "memory 55" row of WeakDomainsCapTheMinutes, so the cap decides the
  // minutes here, not the curve.
  EXPECT_EQ(prediction.remaining_minutes, 60u);
}

// The table shows the caps: a score of 30 caps the minutes at 14, scores of 38 or 42 at 30, and 55
// at 60. When two caps apply, the lower one wins: memory 30 and disk 38 give 14. A renderer at 38
// still caps at 30 while the browser sits at 55.
TEST(FocusPrediction, WeakDomainsCapTheMinutes) {
  struct Row {
    const char* why;
    void (*lower)(DomainScores&);
    uint32_t minutes;
  };
  const Row rows[] = {
      {"memory 30", [](DomainScores& s) { s.memory = 30; }, 14},
      {"memory 42", [](DomainScores& s) { s.memory = 42; }, 30},
      {"memory 55", [](DomainScores& s) { s.memory = 55; }, 60},
      {"browser 30 with quiet renderers", [](DomainScores& s) { s.browser = 30; }, 14},
      {"renderer 38 with browser 55",
       [](DomainScores& s) {
         s.browser = 55;
         s.renderer = 38;
       },
       30},
      {"browser 55", [](DomainScores& s) { s.browser = 55; }, 60},
      {"processor 42", [](DomainScores& s) { s.processor = 42; }, 30},
      {"processor 55", [](DomainScores& s) { s.processor = 55; }, 60},
      {"applications 38", [](DomainScores& s) { s.applications = 38; }, 30},
      {"window server 38", [](DomainScores& s) { s.window_server = 38; }, 30},
      {"disk 38", [](DomainScores& s) { s.disk = 38; }, 30},
      {"storage 38", [](DomainScores& s) { s.storage_and_disk = 38; }, 30},
      {"memory 30 and disk 38",
       [](DomainScores& s) {
         s.memory = 30;
         s.disk = 38;
       },
       14},
  };
  for (const Row& row : rows) {
    DomainScores scores = uniform_scores(96);
    row.lower(scores);
    const FocusPrediction prediction = predict(calm_snapshot(), scores);
    EXPECT_EQ(prediction.remaining_minutes, row.minutes) << row.why;
    // The critical flag is expected exactly when the minutes are under 15, the same line
    // MinuteBoundaries draws between 14 and 15.
    EXPECT_EQ(prediction.menu_bar_state.critical_orvane, row.minutes < 15) << row.why;
  }
  // Scores of 70 do not cap: the curve alone decides.
  DomainScores seventy = uniform_scores(96);
  seventy.memory = 70;
  EXPECT_GT(predict(calm_snapshot(), seventy).remaining_minutes, 60u);
}

// Memory fully used, swap equal to total memory, a fully busy CPU and every score at 30 drive the
// prediction to its floor. There the state is red and each contributor's impact stays
// non-negative.
TEST(FocusPrediction, MinutesNeverFallBelowEight) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.memory_available_bytes = 0;
  snapshot.swap_used_bytes = snapshot.memory_total_bytes;
  snapshot.cpu_idle_percent = 0.0f;
  const FocusPrediction prediction = predict(snapshot, uniform_scores(30));
  EXPECT_EQ(prediction.remaining_minutes, 8u);
  EXPECT_EQ(prediction.state, FocusState::red);
  for (const FocusContributor& c : prediction.contributors) EXPECT_GE(c.impact_minutes, 0);
}

// The bands are red below 15, orange from 15 to 30, yellow from 31 to 60 and green above 60. The
// menu shows minutes as "Nm" and 60 as "1h 00m", and hides its label when green, while flow_label
// still formats hours with two-digit minutes.
TEST(FocusPrediction, MinuteBoundaries) {
  struct Row {
    uint32_t minutes;
    FocusState state;
    const char* heart;
    const char* menu_label;
    bool shows;
    bool critical;
    const char* flow;
  };
  const Row rows[] = {
      {8, FocusState::red, "red", "8m", true, true, "8m"},
      {14, FocusState::red, "red", "14m", true, true, "14m"},
      {15, FocusState::orange, "orange", "15m", true, false, "15m"},
      {30, FocusState::orange, "orange", "30m", true, false, "30m"},
      {31, FocusState::yellow, "yellow", "31m", true, false, "31m"},
      {59, FocusState::yellow, "yellow", "59m", true, false, "59m"},
      {60, FocusState::yellow, "yellow", "1h 00m", true, false, "1h 00m"},
      {61, FocusState::green, "green", "", false, false, "1h 01m"},
      {125, FocusState::green, "green", "", false, false, "2h 05m"},
      {420, FocusState::green, "green", "", false, false, "7h 00m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(prediction_state(row.minutes), row.state) << row.minutes;
    EXPECT_EQ(menu_bar_state_for_minutes(row.minutes),
              (MenuBarState{row.state, row.heart, row.menu_label, row.shows, row.critical}))
        << row.minutes;
    EXPECT_EQ(flow_label(row.minutes), row.flow) << row.minutes;
  }
}

// Only applications is lowered, and the map walks the scores in ascending order. The pairs fix the
// state bands: red below 30, orange from 30 to 39, yellow from 40 to 57, green from 58.
TEST(FocusPrediction, ContributorStateFollowsTheDomainScore) {
  const std::map<uint8_t, FocusState> rows = {
      {20, FocusState::red},    {29, FocusState::red},    {30, FocusState::orange},
      {39, FocusState::orange}, {40, FocusState::yellow}, {57, FocusState::yellow},
      {58, FocusState::green},  {96, FocusState::green},
  };
  for (const auto& [score, state] : rows) {
    DomainScores scores = uniform_scores(96);
    scores.applications = score;
    EXPECT_EQ(contributor(predict(calm_snapshot(), scores), FocusDomain::applications).state, state)
        << int(score);
  }
}

TEST(FocusPrediction, PrimaryReducer) {
  // Equal highest risks: the later signal wins.
  DomainScores two = uniform_scores(96);
  two.memory = 55;
  two.processor = 55;
  FocusPrediction prediction = predict(calm_snapshot(), two);
  // Memory still sorts ahead of Processor although Processor wins the tie, so the list order and
  // the reducer choice follow different rules.
  EXPECT_EQ(labels(prediction.contributors)[0], "Memory");
  EXPECT_EQ(labels(prediction.contributors)[1], "Processor");
  ASSERT_TRUE(prediction.primary_reducer.has_value());
  EXPECT_EQ(prediction.primary_reducer->label, "Processor");
  EXPECT_EQ(*prediction.primary_reducer, prediction.contributors[1]);

  // Risk 0.28 reaches the 0.2 bar; 0.18 does not.
  DomainScores storage = uniform_scores(96);
  storage.storage_and_disk = 72;
  prediction = predict(calm_snapshot(), storage);
  ASSERT_TRUE(prediction.primary_reducer.has_value());
  EXPECT_EQ(prediction.primary_reducer->label, "Storage");
  EXPECT_EQ(labels(prediction.contributors)[0], "Storage");

  // Window server at 82 has risk 0.18, below the bar, so no reducer is named even though it is the
  // highest risk.
  DomainScores desktop = uniform_scores(96);
  desktop.window_server = 82;
  EXPECT_FALSE(predict(calm_snapshot(), desktop).primary_reducer.has_value());
}

TEST(FocusPrediction, ReasonsAndMetrics) {
  SystemSnapshot snapshot = calm_snapshot();
  const DomainScores scores = score_domains(snapshot);
  const DomainRecords records = domain_records(snapshot, scores);
  FocusPrediction prediction = predict(snapshot, scores);

  // The memory reason is the record's detail text. Its relative load reads 50%, matching the
  // memory the calm snapshot has in use.
  const FocusContributor& memory = contributor(prediction, FocusDomain::memory);
  EXPECT_EQ(memory.reason, records.memory.detail);
  EXPECT_EQ(memory.supporting_metrics,
            (std::vector<SupportingMetric>{{"Current signal", records.memory.metric_label},
                                           {"Relative load", "50%"}}));
  // No browser: the record has a summary but no percentage.
  EXPECT_EQ(contributor(prediction, FocusDomain::browser).supporting_metrics,
            (std::vector<SupportingMetric>{{"Current signal", "No browser pressure"}}));
  // The disk contributor takes its reason from the storage record but reports only its own
  // disk-activity metric.
  const FocusContributor& disk = contributor(prediction, FocusDomain::disk);
  EXPECT_EQ(disk.reason, records.storage.detail);
  EXPECT_EQ(disk.supporting_metrics,
            (std::vector<SupportingMetric>{{"Disk activity", "5.0 MB/s"}}));
  const FocusContributor& quiet_desktop = contributor(prediction, FocusDomain::desktop);
  EXPECT_EQ(quiet_desktop.reason, "Desktop responsiveness was not reported in this check-in.");
  EXPECT_TRUE(quiet_desktop.supporting_metrics.empty());

  // 300 MiB is formatted as "300 MB" both in the reason sentence and in the metric.
  snapshot.window_server = testing::window_server(2.0f, 300 * kMiB);
  prediction = predict(snapshot, score_domains(snapshot));
  const FocusContributor& desktop = contributor(prediction, FocusDomain::desktop);
  EXPECT_EQ(desktop.reason, "Desktop responsiveness is using 300 MB memory and 2.0% CPU.");
  EXPECT_EQ(desktop.supporting_metrics,
            (std::vector<SupportingMetric>{{"Memory", "300 MB"}, {"CPU", "2.0%"}}));
}

// With one browser and one application that offers a restart, memory, browser, applications and
// storage offer an action, while processor, desktop and disk never do in this setup.
TEST(FocusPrediction, ActionsAndProtectedWork) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Google Chrome", 2 * kGiB));
  snapshot.applications = {testing::application("Finder", 60)};  // offers a restart
  DomainScores scores = uniform_scores(96);
  scores.browser = 55;
  scores.storage_and_disk = 55;
  FocusPrediction prediction = predict(snapshot, scores);
  for (FocusDomain domain : {FocusDomain::memory, FocusDomain::browser, FocusDomain::applications,
                             FocusDomain::storage}) {
    EXPECT_TRUE(contributor(prediction, domain).action_available) << to_string(domain);
  }
  for (FocusDomain domain : {FocusDomain::processor, FocusDomain::desktop, FocusDomain::disk}) {
    EXPECT_FALSE(contributor(prediction, domain).action_available) << to_string(domain);
  }

  // Codex at work protects memory, processor and applications and blocks their actions.
  snapshot.applications = {testing::application("Codex", 60)};
  prediction = predict(snapshot, scores);
  // Only the three protected domains lose their action; the browser, which is not protected, keeps
  // its action.
  for (const FocusContributor& c : prediction.contributors) {
    const bool protects = c.domain == FocusDomain::memory || c.domain == FocusDomain::processor ||
                          c.domain == FocusDomain::applications;
    EXPECT_EQ(c.protected_work, protects) << c.label;
    if (protects) {
      EXPECT_FALSE(c.action_available) << c.label;
    }
  }
  EXPECT_TRUE(contributor(prediction, FocusDomain::browser).action_available);
}

// The quiet run uses an application that is not treated as protected work, so the two runs differ
// only in the protected application.
TEST(FocusPrediction, ProtectedWorkEasesPressureButNeverBelowZero) {
  SystemSnapshot quiet = calm_snapshot();
  quiet.applications = {testing::application("Notes", 1)};
  SystemSnapshot codex = calm_snapshot();
  codex.applications = {testing::application("Codex", 1)};

  // Without other bonuses the −0.02 is clamped away: nothing changes.
  const FocusPrediction plain = predict(quiet, uniform_scores(96));
  const FocusPrediction guarded = predict(codex, uniform_scores(96));
  EXPECT_EQ(guarded.remaining_minutes, plain.remaining_minutes);
  EXPECT_FLOAT_EQ(guarded.confidence, plain.confidence);

  // With the disk bonus of 0.03 the bonus term drops to 0.01; confidence weighs it by 0.2.
  DomainScores busy_disk = uniform_scores(96);
  busy_disk.disk = 55;
  const float without = predict(quiet, busy_disk).confidence;
  const float with = predict(codex, busy_disk).confidence;
  // The bonus term drops by 0.02, from 0.03 to 0.01, and at a weight of 0.2 that raises confidence
  // by 0.02 × 0.2 = 0.004.
  EXPECT_NEAR(with - without, 0.004, 1e-6);
}

// The minutes and one contributor's risk are edited directly, leaving the dependent fields stale
// until the sync runs.
TEST(FocusPrediction, SyncBringsTheReportInLine) {
  TodayOrvane report;
  report.focus_prediction = predict(calm_snapshot(), uniform_scores(96));
  report.focus_prediction.remaining_minutes = 52;
  report.focus_prediction.contributors[3].risk = 0.9f;
  sync_focus_contracts(report);
  EXPECT_EQ(report.flow_remaining_minutes, 52u);
  EXPECT_EQ(report.flow_remaining_label, "52m");
  // Fifty-two minutes falls in the yellow band of 31 to 60, so the sync must move the state and
  // the menu bar off green.
  EXPECT_EQ(report.focus_prediction.state, FocusState::yellow);
  EXPECT_EQ(report.focus_prediction.menu_bar_state,
            (MenuBarState{FocusState::yellow, "yellow", "52m", true, false}));
  // Risk 0.9 is now the highest, so the sync names contributor 3 as the reducer. Because the check
  // reads index 3 after the sync, that contributor must still be at that index.
  ASSERT_TRUE(report.focus_prediction.primary_reducer.has_value());
  EXPECT_EQ(report.focus_prediction.primary_reducer->label,
            report.focus_prediction.contributors[3].label);
}

}  // namespace
}  // namespace orvane
