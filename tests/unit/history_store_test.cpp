#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

#include "history/history.h"
#include "history/history_json.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

HistoryRow row_at(int64_t at, uint8_t score, std::string top = "Safari") {
  HistoryRow row;
  row.at = at;
  row.system_score = score;
  row.health_state = score < 50 ? "critical" : "healthy";
  row.applications = "ok";
  row.memory = score < 50 ? "care" : "ok";
  row.processor = "ok";
  row.browser = "ok";
  row.memory_percent = 63;
  row.processor_percent = 12;
  row.storage_percent = 71;
  row.flow_remaining_minutes = 95;
  row.top_application = std::move(top);
  return row;
}

std::unique_ptr<HistoryStore> open_store(const std::string& path) {
  auto store = HistoryStore::open(path);
  EXPECT_TRUE(store) << store.error();
  return store ? std::move(store).value() : nullptr;
}

// Runs SQL straight on the file, as an older Orvane or another program would.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string why = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << why;
}

std::string integrity(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
  std::string answer = sqlite3_step(statement) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                           : "no answer";
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return answer;
}

TEST(HistoryStore, AppendsAndReadsBackRowsOldestFirstInWalMode) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/history.sqlite3";
  auto store = open_store(path);
  ASSERT_TRUE(store);
  HistoryRow bare = row_at(1'700'000'300, 41, "");
  bare.memory_percent.reset();
  for (const HistoryRow& row : {row_at(1'700'000'600, 82), bare, row_at(1'700'000'000, 90)}) {
    ASSERT_TRUE(store->append(row));
  }
  auto rows = store->rows_since(1'700'000'100);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows.value(), (std::vector<HistoryRow>{bare, row_at(1'700'000'600, 82)}));
  auto lowest = store->lowest_since(0);
  ASSERT_TRUE(lowest);
  EXPECT_EQ(lowest.value(), std::optional<uint8_t>(41));

  store.reset();
  run_sql(path, "CREATE TEMP TABLE t(x)");  // the file opens for another reader too
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  sqlite3_close(db);
}

TEST(HistoryStore, PrunesOnlyRowsOlderThanTheCut) {
  ScratchFolder folder;
  auto store = open_store(folder.path() + "/h.sqlite3");
  ASSERT_TRUE(store);
  for (int64_t at : {100, 199, 200, 300}) ASSERT_TRUE(store->append(row_at(at, 70)));
  auto pruned = store->prune_before(200);
  ASSERT_TRUE(pruned);
  EXPECT_EQ(pruned.value(), 2);
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].at, 200);
}

TEST(HistoryStore, MigratesAVersionOneFileAndKeepsItsRows) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/old.sqlite3";
  run_sql(
      path,
      "CREATE TABLE schema_version(version INTEGER NOT NULL);"
      "INSERT INTO schema_version VALUES (1);"
      "CREATE TABLE samples(at INTEGER NOT NULL, score INTEGER NOT NULL, health TEXT NOT NULL,"
      " applications TEXT NOT NULL, memory TEXT NOT NULL, processor TEXT NOT NULL,"
      " browser TEXT NOT NULL, memory_percent INTEGER, processor_percent INTEGER,"
      " flow_minutes INTEGER NOT NULL);"
      "INSERT INTO samples VALUES (500, 66, 'attention', 'ok', 'care', 'ok', 'ok', 80, 20, 45);");
  auto store = open_store(path);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->append(row_at(600, 90)));
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows.value().size(), 2u);
  const HistoryRow& old = rows.value()[0];
  EXPECT_EQ(old.system_score, 66);
  EXPECT_EQ(old.memory, "care");
  EXPECT_EQ(old.flow_remaining_minutes, 45u);
  EXPECT_EQ(old.storage_percent, std::nullopt);
  EXPECT_EQ(old.top_application, "");
  EXPECT_EQ(rows.value()[1], row_at(600, 90));
  store.reset();
  // Opening again finds the current version and changes nothing.
  auto again = open_store(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->rows_since(0).value().size(), 2u);
}

TEST(HistoryStore, RefusesAFileFromANewerVersion) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/new.sqlite3";
  run_sql(path,
          "CREATE TABLE schema_version(version INTEGER NOT NULL);"
          "INSERT INTO schema_version VALUES (99);");
  auto store = HistoryStore::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "History is paused: the history file was written by a newer Orvane.");
}

TEST(HistoryStore, TwoProcessesWritingAtOnceLoseNothingAndKeepTheFileWhole) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/shared.sqlite3";
  ASSERT_TRUE(open_store(path));  // created once, so both writers open an existing file
  constexpr int kRowsEach = 150;
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    auto store = HistoryStore::open(path);
    int failures = store ? 0 : 1;
    for (int i = 0; store && i < kRowsEach; ++i) failures += !store.value()->append(row_at(i, 50));
    _exit(failures == 0 ? 0 : 1);
  }
  auto store = open_store(path);
  ASSERT_TRUE(store);
  for (int i = 0; i < kRowsEach; ++i) ASSERT_TRUE(store->append(row_at(10'000 + i, 60)));
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows.value().size(), 2u * kRowsEach);
  store.reset();
  EXPECT_EQ(integrity(path), "ok");
}

TodayOrvane report_with(uint8_t score, HealthState state, int64_t at) {
  TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(at);
  report.system_score = score;
  report.health_state = state;
  report.memory_health.label = "Care";
  report.memory_health.metric_percent = "88%";
  report.processor_health.label = "OK";
  report.processor_health.metric_percent = "12%";
  report.storage_health.metric_percent = "";
  report.application_health.label = "ok";
  report.browser_health.label = "Healthy";
  report.flow_remaining_minutes = 52;
  ApplicationImpact top;
  top.name = "Xcode";
  report.top_applications.push_back(top);
  return report;
}

TEST(HistoryRow, TakesTheReportsTimeFiguresAndDomainStates) {
  const HistoryRow row = history_row_from(report_with(41, HealthState::critical, 1'700'000'000), 5);
  EXPECT_EQ(row.at, 1'700'000'000);
  EXPECT_EQ(row.health_state, "critical");
  EXPECT_EQ(row.memory, "care");
  EXPECT_EQ(row.processor, "ok");
  EXPECT_EQ(row.applications, "ok");
  EXPECT_EQ(row.browser, "ok");
  EXPECT_EQ(row.memory_percent, 88);
  EXPECT_EQ(row.storage_percent, std::nullopt);
  EXPECT_EQ(row.top_application, "Xcode");
  TodayOrvane unreadable_time = report_with(90, HealthState::healthy, 0);
  unreadable_time.collected_at = "yesterday";
  EXPECT_EQ(history_row_from(unreadable_time, 5).at, 5);
}

TEST(HistoryRows, JsonAndCsvCarryEveryFieldAndCsvNeverStartsAFormula) {
  HistoryRow row = row_at(1'700'000'000, 41, "=HYPERLINK(\"x\")\x1b[2J");
  row.processor_percent.reset();
  EXPECT_EQ(history_rows_json({row}),
            R"([{"at":1700000000,"systemScore":41,"healthState":"critical","applications":"ok",)"
            R"("memory":"care","processor":"ok","browser":"ok","memoryPercent":63,)"
            R"("processorPercent":null,"storagePercent":71,"flowRemainingMinutes":95,)"
            R"("topApplication":"=HYPERLINK(\"x\")\u001b[2J"}])");
  const std::string csv = history_rows_csv({row});
  EXPECT_EQ(csv.substr(csv.find('\n') + 1),
            "1700000000,41,\"critical\",\"ok\",\"care\",\"ok\",\"ok\",63,,71,95,"
            "\"'=HYPERLINK(\"\"x\"\")\\x1b[2J\"\n");
}

// The app's view of a history whose file cannot be used: paused, said once, and the app goes on.
class PausedHistory : public ::testing::Test {
 protected:
  ScratchFolder folder;
  WorkerPool pool{2};
  std::ostringstream errors;
  int64_t now = 1'700'000'000;
};

TEST_F(PausedHistory, ADamagedFilePausesHistorySaysSoOnceAndClearingStartsAFreshFile) {
  const std::string data = folder.path() + "/orvane";
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  {
    std::ofstream damaged(data + "/history.sqlite3", std::ios::binary);
    damaged << std::string(8192, 'x');
  }
  History history(data, pool, errors, [this] { return now; });
  const std::string paused = "History is paused: the history file is damaged.";
  for (int i = 0; i < 3; ++i) {
    auto recorded = history.record_and_wait(report_with(80, HealthState::healthy, now));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error(), paused);
  }
  EXPECT_EQ(history.paused(), paused);
  EXPECT_EQ(errors.str(), paused + "\n");
  auto rows = history.rows(24);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(), paused);

  ASSERT_TRUE(history.clear());
  EXPECT_EQ(history.paused(), std::nullopt);
  ASSERT_TRUE(history.record_and_wait(report_with(77, HealthState::healthy, now)));
  EXPECT_EQ(history.rows(24).value().size(), 1u);
  EXPECT_EQ(history.lowest_today(), 77);
}

TEST_F(PausedHistory, AFolderOrvaneMayNotWriteInPausesHistory) {
  const std::string locked = folder.path() + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  // Root writes anywhere; the check runs as an ordinary user, in a child of its own.
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    WorkerPool child_pool(1);
    std::ostringstream said;
    History history(locked + "/orvane", child_pool, said, [] { return int64_t{1'700'000'000}; });
    auto recorded = history.record_and_wait(report_with(80, HealthState::healthy, 1'700'000'000));
    const std::string answer =
        (recorded ? std::string("recorded") : recorded.error()) + "|" + said.str();
    (void)!write(pipe_ends[1], answer.data(), answer.size());
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string paused = "History is paused: Orvane may not write its history file.";
  EXPECT_EQ(answer, paused + "|" + paused + "\n");
}

TEST_F(PausedHistory, ARecordedDayKnowsItsLowestScoreAndRecordsOnThePool) {
  const std::string data = folder.path() + "/orvane";
  History history(data, pool, errors, [this] { return now; });
  std::promise<void> told;
  std::atomic<int> reports{0};
  history.set_report_observer([&](const TodayOrvane&, const NoticeSample& sample) {
    EXPECT_EQ(sample.at, now);
    EXPECT_TRUE(sample.data_volume.has_value());
    if (++reports == 2) told.set_value();
  });
  history.record(report_with(64, HealthState::attention, now));
  history.record(report_with(58, HealthState::attention, now));
  told.get_future().wait();
  EXPECT_EQ(history.lowest_today(), 58);
  EXPECT_EQ(history.rows(1).value().size(), 2u);
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace orvane
