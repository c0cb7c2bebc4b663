// The report carries its time, shares and domain states as values beside the texts that show
// them; the two must never disagree, and the history row is made from the values.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "evaluation/evaluate.h"
#include "evaluation/text_format.h"
#include "evaluation_fixtures.h"
#include "history/history_row.h"
#include "models/today_orvane_json.h"

namespace orvane {
namespace {

using testing::add_browser;
using testing::application;
using testing::browser;
using testing::calm_snapshot;
using testing::kGiB;
using testing::kMiB;

// The number a "63%" text shows, read here only to check the value set beside it.
std::optional<int> shown_number(const std::string& text) {
  // Needs a digit before the '%'. from_chars skips no whitespace and must consume everything up to
  // the '%', so "63%" gives 63 while "6a%" or " 63%" give nothing.
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size() - 1;
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A domain agrees when its label is the status label, needs_care holds exactly for "Later" and
// "Care", and percent is empty exactly when the metric text is; otherwise percent equals the
// number shown.
void expect_agrees(const DomainHealth& domain, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(domain.label, status_label(domain.status));
  EXPECT_EQ(needs_care(domain.status), domain.label == "Later" || domain.label == "Care");
  if (domain.metric_percent.empty()) {
    EXPECT_EQ(domain.percent, std::nullopt);
  } else {
    EXPECT_EQ(domain.percent, shown_number(domain.metric_percent)) << domain.metric_percent;
  }
}

// Each case changes the calm snapshot to reach a different state: a rounding tie, a NaN CPU, no
// memory total, or no measurement time. When a time exists, collected_at must be "Unix " followed
// by it.
TEST(ReportTypedFacts, AgreeWithTheTextsTheyStandBeside) {
  struct Case {
    const char* name;
    std::function<void(SystemSnapshot&)> change;
  };
  const std::vector<Case> cases{
      {"calm", [](SystemSnapshot&) {}},
      {"memory nearly used up, heavy swap",
       [](SystemSnapshot& s) {
         s.memory_available_bytes = 200 * kMiB;
         s.memory_used_bytes = s.memory_total_bytes - s.memory_available_bytes;
         s.swap_total_bytes = 16 * kGiB;
         s.swap_used_bytes = 9 * kGiB;
       }},
      {"a busy processor with a leading application",
       [](SystemSnapshot& s) {
         s.cpu_user_percent = 70.5f;
         s.cpu_system_percent = 20.0f;
         s.cpu_idle_percent = 9.5f;
         s.applications = {application("Builder", 85.0f, 5 * kGiB), application("Editor", 3.0f)};
       }},
      {"a share on a rounding tie (12.5 %) and a nearly full disk",
       [](SystemSnapshot& s) {
         s.memory_total_bytes = 1000;
         s.memory_used_bytes = 125;
         s.memory_available_bytes = 875;
         s.storage_available_bytes = 10 * kGiB;
         s.storage_used_bytes = s.storage_total_bytes - s.storage_available_bytes;
       }},
      {"a heavy browser",
       [](SystemSnapshot& s) { add_browser(s, browser("Browser", 11 * kGiB, 130.0f, 95)); }},
      {"a light browser", [](SystemSnapshot& s) { add_browser(s, browser("Browser", kGiB)); }},
      {"no memory total",
       [](SystemSnapshot& s) {
         s.memory_total_bytes = 0;
         s.applications = {application("Builder", 5.0f)};
       }},
      {"a processor reading that is not a number",
       [](SystemSnapshot& s) { s.cpu_user_percent = std::nanf(""); }},
      {"no measurement time",
       [](SystemSnapshot& s) {
         s.collected_at = "later";
         // Without measured_at the report has no time value either, and collected_at keeps
         // whatever text the snapshot had.
         s.measured_at.reset();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSnapshot snapshot = calm_snapshot();
    c.change(snapshot);
    const TodayOrvane report = evaluate(snapshot);
    EXPECT_EQ(report.measured_at, snapshot.measured_at);
    if (report.measured_at) {
      EXPECT_EQ(report.collected_at, "Unix " + std::to_string(*report.measured_at));
    }
    expect_agrees(report.memory_health, "memory");
    expect_agrees(report.storage_health, "storage");
    expect_agrees(report.processor_health, "processor");
    expect_agrees(report.browser_health, "browser");
    expect_agrees(report.application_health, "applications");

    // The row keeps the same facts, and the page's JSON shows none of the values.
    const HistoryRow row = history_row_from(report, 5);
    EXPECT_EQ(row.at, report.measured_at.value_or(5));
    EXPECT_EQ(row.memory, needs_care(report.memory_health.status) ? "care" : "ok");
    EXPECT_EQ(row.browser, needs_care(report.browser_health.status) ? "care" : "ok");
    EXPECT_EQ(row.processor_percent, shown_number(report.processor_health.metric_percent));
    // Only the typed values change, and the JSON stays identical, showing that to_json reads none
    // of them.
    TodayOrvane without_values = report;
    without_values.measured_at = 42;
    for (DomainHealth* domain : {&without_values.memory_health, &without_values.storage_health,
                                 &without_values.processor_health, &without_values.browser_health,
                                 &without_values.application_health}) {
      domain->status = DomainStatus::care;
      domain->percent = 7;
    }
    EXPECT_EQ(to_json(without_values), to_json(report));
  }
}

TEST(ReportTypedFacts, AWholePercentRoundsItsTextAndNumberAlike) {
  struct Case {
    double percent;
    const char* text;
    std::optional<int> number;
  };
  // Halves round to even (12.5 gives 12, 13.5 gives 14, 99.5 gives 100), values over 100 are kept,
  // and NaN or infinity give "0%" and 0.
  for (const Case& c :
       {Case{0.0, "0%", 0}, Case{62.6, "63%", 63}, Case{12.5, "12%", 12}, Case{13.5, "14%", 14},
        Case{99.5, "100%", 100}, Case{250.0, "250%", 250}, Case{std::nan(""), "0%", 0},
        Case{std::numeric_limits<double>::infinity(), "0%", 0}}) {
    const WholePercent shown = whole_percent(c.percent);
    EXPECT_EQ(shown.text, c.text) << c.percent;
    EXPECT_EQ(shown.number, c.number) << c.percent;
  }
  // 1e12 still prints its digits, but the number is empty because it cannot be held as an int.
  const WholePercent huge = whole_percent(1e12);
  EXPECT_EQ(huge.text, "1000000000000%");
  EXPECT_EQ(huge.number, std::nullopt);
  // A zero denominator gives 0 rather than dividing; 1 of 3 truncates or rounds to 33.
  EXPECT_EQ(whole_percent_of(5, 0).text, "0%");
  EXPECT_EQ(whole_percent_of(5, 0).number, 0);
  EXPECT_EQ(whole_percent_of(1, 3).number, 33);
}

// Shares above 100 are capped at 100, while a negative share is dropped instead of raised to 0. A
// measured time of 0 counts as missing, so the fallback 5 is used.
TEST(ReportTypedFacts, TheHistoryRowKeepsSharesWithinZeroToHundred) {
  TodayOrvane report;
  report.measured_at = 1'700'000'000;
  report.memory_health.percent = 250;  // a browser can count more than the machine reports
  report.processor_health.percent = -1;
  report.storage_health.percent = 71;
  const HistoryRow row = history_row_from(report, 5);
  EXPECT_EQ(row.at, 1'700'000'000);
  EXPECT_EQ(row.memory_percent, 100);
  EXPECT_EQ(row.processor_percent, std::nullopt);
  EXPECT_EQ(row.storage_percent, 71);
  report.measured_at = 0;
  EXPECT_EQ(history_row_from(report, 5).at, 5);
}

}  // namespace
}  // namespace orvane
