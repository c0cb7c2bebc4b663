// The history and settings commands as the page and the command line reach them.

#include "shell/history_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "history/history.h"
#include "platform/folder_files.h"
#include "platform/process.h"
#include "recording_desktop.h"
#include "shell/blocking_call.h"
#include "shell/command_registry.h"
#include "shell/window_control.h"
#include "test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::ScopedEnv;
using testing::ScratchFolder;

// Builds a report whose health is critical below 40 and healthy from 40 up, so the score 41 used
// by the tests reads back as "healthy". The same instant goes in both as text and as a number.
TodayOrvane report_scoring(uint8_t score, int64_t at) {
  TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(at);
  report.measured_at = at;
  report.system_score = score;
  report.health_state = score < 40 ? HealthState::critical : HealthState::healthy;
  report.memory_health.label = "OK";
  report.processor_health.label = "OK";
  report.application_health.label = "OK";
  // Only the browser domain differs from the others. The tests then expect the lowercase "care" in
  // its column of the answered rows.
  report.browser_health.label = "Care";
  report.browser_health.status = DomainStatus::care;
  // Shows in the command line's text table as "120m".
  report.flow_remaining_minutes = 120;
  return report;
}

// Members are built in declaration order, so home, errors and pool exist before history uses them.
// The constructor body runs only after every member is built, so the commands are registered on a
// finished dispatcher wired to this history and these settings.
class HistoryCommands : public ::testing::Test {
 protected:
  HistoryCommands() { register_history_commands(dispatcher, history, settings); }
  ScratchFolder home;
  std::ostringstream errors;
  WorkerPool pool{2};
  // The history keeps its file under the scratch home and writes its failure sentences to errors.
  History history{home.path() + "/data/orvane", pool, errors};
  // Every path but the program path lies inside the scratch home, so saved settings never touch
  // the real account.
  SettingsStore settings{
      {home.path() + "/config/orvane", home.path() + "/config/autostart", "/usr/bin/orvane"}};
  CommandDispatcher dispatcher{pool};
};

TEST_F(HistoryCommands, GetHistoryAnswersTheRecordedRowsAndClearHistoryEmptiesThem) {
  // Rows sit 7200 s and 60 s in the past. A 1-hour window (3600 s) holds only the newer one, and a
  // 3-hour window (10800 s) holds both.
  const int64_t now = seconds_now();
  ASSERT_TRUE(history.record_and_wait(report_scoring(82, now - 7200)));
  ASSERT_TRUE(history.record_and_wait(report_scoring(41, now - 60)));
  auto hour = call_and_wait(dispatcher, "get_history", json{{"hours", 1}});
  ASSERT_TRUE(hour) << hour.error();
  const json rows = json::parse(hour.value());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["systemScore"], 41);
  EXPECT_EQ(rows[0]["browser"], "care");
  EXPECT_EQ(
      json::parse(call_and_wait(dispatcher, "get_history", json{{"hours", 3}}).value()).size(), 2u);

  // Under Changes::kRefuse the command is not run, and its error names the flag that would allow
  // it.
  auto refused = call_and_wait(dispatcher, "clear_history", json::object(), Changes::kRefuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "clear_history changes the machine, so it was not run; add --allow-changes to run it.");
  ASSERT_TRUE(call_and_wait(dispatcher, "clear_history", json::object(), Changes::kAllow));
  // Thirty days after the allowed clear, the answer is an empty JSON array.
  EXPECT_EQ(call_and_wait(dispatcher, "get_history", json{{"hours", 720}}).value(), "[]");
}

TEST_F(HistoryCommands, GetHistoryWithBucketMinutesAnswersSpansWithLowestAndMean) {
  // Five hours back, rounded down to a whole hour of Unix time. For example, 7205 / 3600 * 3600 =
  // 7200. The spans in the answer start at such multiples.
  const int64_t hour_start = (seconds_now() - 5 * 3600) / 3600 * 3600;
  // The offsets 60, 600 and 1200 share the first hour, with scores 80, 38 and 62. That gives
  // lowest 38, mean (80+38+62)/3 = 60 and 3 samples. The offset 3660 falls alone in the next hour,
  // with score 50.
  for (auto [offset, score] : {std::pair{60, 80}, {600, 38}, {1200, 62}, {3600 + 60, 50}}) {
    ASSERT_TRUE(history.record_and_wait(report_scoring(score, hour_start + offset)));
  }
  auto spans = call_and_wait(dispatcher, "get_history", json{{"hours", 24}, {"bucketMinutes", 60}});
  ASSERT_TRUE(spans) << spans.error();
  EXPECT_EQ(json::parse(spans.value()),
            json::parse("[{\"at\":" + std::to_string(hour_start) +
                        ",\"lowest\":38,\"mean\":60,\"samples\":3},{\"at\":" +
                        std::to_string(hour_start + 3600) +
                        ",\"lowest\":50,\"mean\":50,\"samples\":1}]"));
  // Without a span the answer is the rows themselves, as before.
  EXPECT_EQ(json::parse(call_and_wait(dispatcher, "get_history", json{{"hours", 24}}).value())
                .at(1)["systemScore"],
            38);

  // 0 is below the range, 1441 is one past a day, and the text "60" is refused even though it
  // reads as a number. Each gives the same sentence.
  for (const json& bad :
       {json{{"hours", 24}, {"bucketMinutes", 0}}, json{{"hours", 24}, {"bucketMinutes", 1441}},
        json{{"hours", 24}, {"bucketMinutes", "60"}}}) {
    auto refused = call_and_wait(dispatcher, "get_history", bad);
    ASSERT_FALSE(refused) << bad.dump();
    EXPECT_EQ(refused.error(),
              "Command get_history needs \"bucketMinutes\" to be a whole number of minutes from 1 "
              "to 1440.");
  }
}

// The span is the larger of the request and the range divided by 500, rounded up, and never below
// 1 second. Worked cases: 2,592,000 / 500 = 5184 beats 60, while 7200 beats 5184. 604,800 / 500 =
// 1209.6 becomes 1210. 3600 / 500 = 7.2 becomes 8. A zero range gives 1.
TEST(HistoryBucketSeconds, WidensTheSpanSoTheRangeHoldsAtMostFiveHundred) {
  struct Case {
    int64_t range, requested, expected;
  };
  for (const Case& c :
       {Case{720 * 3600, 60, 5184}, Case{720 * 3600, 7200, 7200}, Case{168 * 3600, 1800, 1800},
        Case{168 * 3600, 60, 1210}, Case{3600, 0, 8}, Case{0, 0, 1}}) {
    EXPECT_EQ(history_bucket_seconds(c.range, c.requested), c.expected)
        << c.range << " " << c.requested;
  }
}

TEST_F(HistoryCommands, SetSettingsAnswersTheSettingsOrEveryBadValuesSentence) {
  // Both values are bad: 7 is not among 0, 5, 15 and 60, and the name is a number. The error holds
  // one sentence for each, so nothing is saved.
  auto bad = call_and_wait(dispatcher, "set_settings",
                           json{{"settings", {{"sampleMinutes", 7}, {"greetingName", 1}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            "The greeting name must be text. The background check must be off (0) or every 5, 15 "
            "or 60 minutes.");
  auto good = call_and_wait(dispatcher, "set_settings",
                            json{{"settings", {{"sampleMinutes", 60}, {"greetingName", "Ana"}}}});
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(json::parse(good.value())["sampleMinutes"], 60);
  // get_settings then answers exactly what set_settings returned, so the change was kept.
  EXPECT_EQ(json::parse(call_and_wait(dispatcher, "get_settings", json::object()).value()),
            json::parse(good.value()));
}

// The lowest shown is the smaller of the given lowest and the current score: 30 against 41 shows
// 30. With no lowest the clause is left out. The state "critical" is worded as needing immediate
// attention.
TEST(TrayTooltip, NamesTheDaysLowestScoreCountingTheScoreShownNow) {
  testing::RecordingDesktop desktop;
  ASSERT_TRUE(update_tray_score(desktop, 82, "healthy", 41));
  ASSERT_TRUE(update_tray_score(desktop, 30, "critical", 41));
  ASSERT_TRUE(update_tray_score(desktop, 90, "healthy", std::nullopt));
  std::vector<std::string> tooltips;
  for (const auto& line : desktop.log) {
    // Keeps only tooltip lines, stripping the 8-character "tooltip " prefix.
    if (line.starts_with("tooltip ")) tooltips.push_back(line.substr(8));
  }
  EXPECT_EQ(tooltips, (std::vector<std::string>{
                          "Orvane is healthy: 82. Open for current measurements. Lowest today: 41.",
                          "Orvane needs immediate attention: 30. Open for current measurements. "
                          "Lowest today: 30.",
                          "Orvane is healthy: 90. Open for current measurements."}));
}

// Runs the built program with HOME set to a scratch folder and both XDG variables unset. The
// program therefore falls back to folders under that HOME, which is where the tests put its files.
class HistoryCommandLine : public ::testing::Test {
 protected:
  // A failed launch fails the test and yields an empty output, so later checks see a
  // zero-initialised result instead of crashing.
  ProcessOutput orvane(const std::vector<std::string>& args) {
    auto output = run_process(ORVANE_BINARY, args, "/dev/null");
    EXPECT_TRUE(output) << output.error();
    return output ? output.value() : ProcessOutput{};
  }
  ScratchFolder home;
  ScopedEnv home_env{"HOME", home.path().c_str()};
  ScopedEnv data{"XDG_DATA_HOME", nullptr};
  ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(HistoryCommandLine, PrintsTheRowsAsTextJsonOrCsv) {
  {
    WorkerPool pool(1);
    std::ostringstream errors;
    History history(home.path() + "/.local/share/orvane", pool, errors);
    ASSERT_TRUE(history.record_and_wait(report_scoring(41, seconds_now() - 30)));
  }
  const ProcessOutput as_json = orvane({"history", "--json"});
  EXPECT_EQ(as_json.exit_status, 0) << as_json.standard_error;
  const json rows = json::parse(as_json.standard_output);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["systemScore"], 41);
  const ProcessOutput as_csv = orvane({"history", "--hours", "2", "--csv"});
  EXPECT_EQ(as_csv.exit_status, 0);
  // CSV starts with a header row; in the data row the state is quoted and the score is not.
  EXPECT_TRUE(as_csv.standard_output.starts_with("at,system_score,health_state,"));
  EXPECT_NE(as_csv.standard_output.find(",41,\"healthy\","), std::string::npos);
  const ProcessOutput as_text = orvane({"history"});
  EXPECT_NE(as_text.standard_output.find("  41     healthy    120m"), std::string::npos)
      << as_text.standard_output;

  // Each of these exits with status 2: zero hours, 721 hours, two formats at once, and --hours
  // with no value.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"history", "--hours", "0"},
                                                               {"history", "--hours", "721"},
                                                               {"history", "--json", "--csv"},
                                                               {"history", "--hours"}}) {
    EXPECT_EQ(orvane(bad).exit_status, 2) << bad.back();
  }
}

TEST_F(HistoryCommandLine, ADamagedFilePausesTheCommandsAndClearingStartsAfresh) {
  const std::string history_folder = home.path() + "/.local/share/orvane";
  ASSERT_TRUE(open_folder_creating(history_folder));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((history_folder + "/history.sqlite3").c_str(), &db), SQLITE_OK);
    // A version row holding the smallest 32-bit integer makes the file damaged to the program,
    // though SQLite opens it fine.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE schema_version(version INTEGER NOT NULL);"
                           "INSERT INTO schema_version VALUES (-2147483648);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string damaged = "History is paused: the history file is damaged.\n";
  const ProcessOutput paused = orvane({"history"});
  EXPECT_EQ(paused.exit_status, 1);
  EXPECT_EQ(paused.standard_error, damaged);
  const ProcessOutput cleared = orvane({"invoke", "--allow-changes", "clear_history"});
  EXPECT_EQ(cleared.exit_status, 0) << cleared.standard_error;
  // The damaged sentence is printed once, when the file is found, and the clear still succeeds.
  EXPECT_EQ(cleared.standard_error, damaged) << "said once, before the clear";
  const ProcessOutput empty = orvane({"history", "--json"});
  EXPECT_EQ(empty.exit_status, 0) << empty.standard_error;
  EXPECT_EQ(empty.standard_output, "[]\n");
  // The damaged file is kept beside the new one, under the .damaged suffix.
  EXPECT_TRUE(std::ifstream(history_folder + "/history.sqlite3.damaged").good());
}

TEST_F(HistoryCommandLine, ChangingSettingsNeedsAllowChanges) {
  const std::string change = R"({"settings":{"sampleMinutes":15}})";
  const ProcessOutput refused = orvane({"invoke", "set_settings", change});
  EXPECT_EQ(refused.exit_status, 1);
  // Without --allow-changes the command is refused with exit status 1 and nothing is saved.
  EXPECT_EQ(refused.standard_error,
            "set_settings changes the machine, so it was not run; add --allow-changes to run "
            "it.\n");
  const ProcessOutput allowed = orvane({"invoke", "--allow-changes", "set_settings", change});
  EXPECT_EQ(allowed.exit_status, 0) << allowed.standard_error;
  // A separate run reads 15, so the allowed change was written to the scratch configuration.
  EXPECT_EQ(json::parse(orvane({"invoke", "get_settings"}).standard_output)["sampleMinutes"], 15);
}

}  // namespace
}  // namespace orvane
