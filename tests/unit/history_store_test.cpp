/*
 * Tests the SQLite-backed history store and the History object the app builds on it. The store is
 * covered through appending and reading rows in time order, pruning, migrating a version-one file,
 * refusing a newer one and staying whole with two writers. Further tests cover turning reports
 * into rows and rows into JSON and CSV. Files are made directly with sqlite3 to play older
 * versions or other programs, and a helper program acts as the second process and the ordinary
 * user. The History fixtures pin the clock with a lambda, so day boundaries and the 30-day cut are
 * exact numbers.
 */
#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>

#include "history/history.h"
#include "history/history_json.h"
#include "platform/process.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

// How long a test waits for something another thread or process does before it fails.
constexpr auto kWaitLimit = std::chrono::seconds(30);

// Sets the local time zone for the life of the object; the C library reads it again both ways.
class ScopedTimeZone {
 public:
  // The C library caches the zone, so tzset is called after TZ is set to make local-time calls see
  // it.
  explicit ScopedTimeZone(const char* zone) : env_(std::make_unique<ScopedEnv>("TZ", zone)) {
    tzset();
  }
  ~ScopedTimeZone() {
    // The environment is restored first and tzset runs after, so the library rereads the previous
    // zone; reversing the two would keep the test's zone cached.
    env_.reset();
    tzset();
  }

 private:
  std::unique_ptr<ScopedEnv> env_;
};

// Scores below 50 are critical with memory in care; fixed percentages let whole rows be compared.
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

// Passes no fault pointer. On failure the test is marked failed and null is returned, so callers
// ASSERT on the result.
std::unique_ptr<HistoryStore> open_store(const std::string& path) {
  auto store = HistoryStore::open(path, nullptr);
  EXPECT_TRUE(store) << store.error();
  return store ? std::move(store).value() : nullptr;
}

// Runs SQL straight on the file, as an older Orvane or another program would.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it. The handle is closed before the assert,
  // because a failing ASSERT returns from the function.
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
  // Yields the first row of SQLite's integrity check, "ok" for a sound file, or "no answer" when
  // there is no row.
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
  // Appended out of time order: 600, 300, 000.
  for (const HistoryRow& row : {row_at(1'700'000'600, 82), bare, row_at(1'700'000'000, 90)}) {
    ASSERT_TRUE(store->append(row));
  }
  // The cut at 100 drops the row at 000, and the rest come back sorted as 300 then 600. The bare
  // row's empty name and missing percent survive the round trip.
  auto rows = store->rows_since(1'700'000'100);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows.value(), (std::vector<HistoryRow>{bare, row_at(1'700'000'600, 82)}));
  auto lowest = store->lowest_since(0);
  ASSERT_TRUE(lowest);
  EXPECT_EQ(lowest.value(), std::optional<uint8_t>(41));

  store.reset();
  // WAL is a persistent mode kept in the file, so a fresh connection reports "wal" after the store
  // is closed.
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

TEST(HistoryStore, TheWriteAheadLogStaysSmallOverDaysOfRows) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/history.sqlite3";
  auto store = open_store(path);
  ASSERT_TRUE(store);
  // Three days at 5 minutes; SQLite's defaults would let the log reach 4 MB.
  constexpr int kRows = 3 * 288;
  uintmax_t largest = 0;
  for (int i = 0; i < kRows; ++i) {
    ASSERT_TRUE(store->append(row_at(1'700'000'000 + i * 300, 70)));
    std::error_code error;
    // The non-throwing overload lets a missing log file be skipped instead of throwing.
    const uintmax_t size = std::filesystem::file_size(path + "-wal", error);
    if (!error) largest = std::max(largest, size);
  }
  EXPECT_GT(largest, 0u) << "the store did not write through a log";
  // The limit, plus the frames of the one commit that may overshoot it before a checkpoint.
  EXPECT_LE(largest, 256u * 1024 + 8u * 4096 + 4096);
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows.value().size(), static_cast<size_t>(kRows));
}

TEST(HistoryStore, PrunesOnlyRowsOlderThanTheCut) {
  ScratchFolder folder;
  auto store = open_store(folder.path() + "/h.sqlite3");
  ASSERT_TRUE(store);
  for (int64_t at : {100, 199, 200, 300}) ASSERT_TRUE(store->append(row_at(at, 70)));
  // The cut is strict: 100 and 199 go, so the count is 2, and 200 stays.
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
  // The migrated row gains a missing storage percent and an empty top application.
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
  // The second open sees the current version and keeps both rows.
  EXPECT_EQ(again->rows_since(0).value().size(), 2u);
}

TEST(HistoryStore, RefusesAFileFromANewerVersion) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/new.sqlite3";
  run_sql(path,
          "CREATE TABLE schema_version(version INTEGER NOT NULL);"
          "INSERT INTO schema_version VALUES (99);");
  HistoryFault fault = HistoryFault::kNone;
  auto store = HistoryStore::open(path, &fault);
  ASSERT_FALSE(store);
  // Version 99 is refused with the newer-version sentence and fault kind.
  EXPECT_EQ(store.error(), "History is paused: the history file was written by a newer Orvane.");
  EXPECT_EQ(fault, HistoryFault::kNewer);
}

TEST(HistoryStore, TwoProcessesWritingAtOnceLoseNothingAndKeepTheFileWhole) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/shared.sqlite3";
  ASSERT_TRUE(open_store(path));  // created once, so both writers open an existing file
  constexpr int kRowsEach = 150;
  // The helper appends its 150 rows from a second process while this one appends its own.
  auto other = std::async(std::launch::async, [&] {
    return run_process(ORVANE_HISTORY_HELPER, {"append", path, std::to_string(kRowsEach), "0"});
  });
  auto store = open_store(path);
  ASSERT_TRUE(store);
  for (int i = 0; i < kRowsEach; ++i) ASSERT_TRUE(store->append(row_at(10'000 + i, 60)));
  ASSERT_EQ(other.wait_for(kWaitLimit), std::future_status::ready)
      << "the other writer did not finish";
  auto finished = other.get();
  ASSERT_TRUE(finished) << finished.error();
  ASSERT_EQ(finished.value().exit_status, 0) << finished.value().standard_error;
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows);
  // 2 × 150 = 300 rows, so no write from either process was lost.
  EXPECT_EQ(rows.value().size(), 2u * kRowsEach);
  // The store is closed first so the integrity check sees the file at rest.
  store.reset();
  EXPECT_EQ(integrity(path), "ok");
}

TodayOrvane report_with(uint8_t score, HealthState state, int64_t at) {
  TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(at);
  report.measured_at = at;
  report.system_score = score;
  report.health_state = state;
  report.memory_health.label = "Care";
  report.memory_health.status = DomainStatus::care;
  report.memory_health.metric_percent = "88%";
  report.memory_health.percent = 88;
  report.processor_health.label = "OK";
  report.processor_health.metric_percent = "12%";
  report.processor_health.percent = 12;
  // An empty storage text yields no storage percent in the row.
  report.storage_health.metric_percent = "";
  report.application_health.label = "ok";
  report.browser_health.label = "Healthy";
  report.browser_health.status = DomainStatus::healthy;
  report.flow_remaining_minutes = 52;
  ApplicationImpact top;
  top.name = "Xcode";
  report.top_applications.push_back(top);
  return report;
}

TEST(HistoryRow, TakesTheReportsTimeFiguresAndDomainStates) {
  // Domain states come out lowercase. The healthy browser is stored as "ok", and the top
  // application is the first listed.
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
  unreadable_time.measured_at.reset();
  // With no measured time and unreadable text, the row takes the given fallback time, 5.
  EXPECT_EQ(history_row_from(unreadable_time, 5).at, 5);
}

TEST(HistoryRows, JsonAndCsvCarryEveryFieldAndCsvNeverStartsAFormula) {
  // The name starts with "=" and holds an escape byte, to test both formula guarding and
  // control-byte escaping.
  HistoryRow row = row_at(1'700'000'000, 41, "=HYPERLINK(\"x\")\x1b[2J");
  row.processor_percent.reset();
  EXPECT_EQ(history_rows_json({row}),
            R"([{"at":1700000000,"systemScore":41,"healthState":"critical","applications":"ok",)"
            R"("memory":"care","processor":"ok","browser":"ok","memoryPercent":63,)"
            R"("processorPercent":null,"storagePercent":71,"flowRemainingMinutes":95,)"
            R"("topApplication":"=HYPERLINK(\"x\")\u001b[2J"}])");
  const std::string csv = history_rows_csv({row});
  // After the header line, text fields are quoted with inner quotes doubled. A leading apostrophe
  // guards the "=", the escape byte becomes the literal text \x1b, and the missing processor
  // percent is an empty field.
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
  // An 8192-byte file of the letter x is not SQLite data, so the history reports it damaged.
  History history(data, pool, errors, [this] { return now; });
  const std::string paused = "History is paused: the history file is damaged.";
  for (int i = 0; i < 3; ++i) {
    auto recorded = history.record_and_wait(report_with(80, HealthState::healthy, now));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error(), paused);
  }
  EXPECT_EQ(history.paused(), paused);
  // Three failed records, yet the sentence reaches the error stream only once.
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
  // The scratch parent becomes world-searchable so the helper, running as another user, can reach
  // the locked folder.
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  // Root writes anywhere; the helper runs the check as an ordinary user.
  auto run = run_process(ORVANE_HISTORY_HELPER, {"record", locked + "/orvane", "1700000000"});
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run.value().exit_status, 0) << run.value().standard_error;
  const std::string answer = run.value().standard_output;
  const std::string paused = "History is paused: Orvane may not write its history file.";
  // The helper prints its two answers joined by "|". Both are the unwritable sentence.
  EXPECT_EQ(answer, paused + "|" + paused + "\n");
}

TEST_F(PausedHistory, ARecordedDayKnowsItsLowestScoreAndRecordsOnThePool) {
  const std::string data = folder.path() + "/orvane";
  History history(data, pool, errors, [this] { return now; });
  // Shared with the observer, which may still run on the pool if the wait below gives up.
  auto told = std::make_shared<std::promise<void>>();
  auto reports = std::make_shared<std::atomic<int>>(0);
  history.set_report_observer(
      [told, reports, at = now](const TodayOrvane&, const NoticeSample& sample) {
        EXPECT_EQ(sample.at, at);
        EXPECT_TRUE(sample.data_volume.has_value());
        if (++*reports == 2) told->set_value();
      });
  // record returns at once; the work runs on the pool, so the test waits on the observer's
  // promise.
  history.record(report_with(64, HealthState::attention, now));
  history.record(report_with(58, HealthState::attention, now));
  ASSERT_EQ(told->get_future().wait_for(kWaitLimit), std::future_status::ready)
      << "the observer was not told of both reports";
  // The lowest of 64 and 58 is 58.
  EXPECT_EQ(history.lowest_today(), 58);
  EXPECT_EQ(history.rows(1).value().size(), 2u);
  EXPECT_EQ(errors.str(), "");
}

// History as the app keeps it day to day.
class HistoryInUse : public ::testing::Test {
 protected:
  // Waits until the pool has run everything submitted before; it has one thread, so units run in
  // the order they came.
  void wait_for_pool() {
    auto done = std::make_shared<std::promise<void>>();
    pool.submit(
        [done]() -> WorkResult {
          done->set_value();
          return std::string();
        },
        [](WorkResult) {});
    ASSERT_EQ(done->get_future().wait_for(kWaitLimit), std::future_status::ready)
        << "the pool did not finish its earlier work";
  }
  ScratchFolder folder;
  const std::string data = folder.path() + "/orvane";
  WorkerPool pool{1};
  std::ostringstream errors;
  int64_t now = 1'700'000'000;
};

TEST_F(HistoryInUse, StartingPrunesRowsOlderThanThirtyDays) {
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  const std::string path = data + "/" + kHistoryFileName;
  {
    auto store = open_store(path);
    ASSERT_TRUE(store);
    // Only the row older than the kept span, keep + 60 seconds, is pruned; keep − 60 and 60
    // remain.
    for (int64_t age : {kHistoryKeepSeconds + 60, kHistoryKeepSeconds - 60, int64_t{60}}) {
      ASSERT_TRUE(store->append(row_at(now - age, 70)));
    }
  }
  History history(data, pool, errors, [this] { return now; });
  // Pruning runs on the pool, so the test waits for it before reopening the file.
  history.start();
  wait_for_pool();
  auto store = open_store(path);
  ASSERT_TRUE(store);
  auto rows = store->rows_since(0);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].at, now - kHistoryKeepSeconds + 60);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(HistoryInUse, TheDaysLowestScoreStartsAtLocalMidnight) {
  // Three hours east of UTC, no summer time: 2023-11-14 00:00 there is 2023-11-13 21:00 UTC.
  ScopedTimeZone zone("XYZ-3");
  // 1,699,909,200 is the local midnight named above.
  const int64_t midnight = 1'699'909'200;
  ASSERT_EQ(local_day_start(midnight + 600), midnight);
  now = midnight + 600;
  History history(data, pool, errors, [this] { return now; });
  ASSERT_TRUE(history.record_and_wait(report_with(20, HealthState::critical, midnight - 1)));
  ASSERT_TRUE(history.record_and_wait(report_with(70, HealthState::healthy, midnight)));
  // The 20 recorded one second before midnight belongs to the previous day, so today's lowest is
  // 70.
  EXPECT_EQ(history.lowest_today(), 70) << "a score from just before midnight is yesterday's";

  // Read back from the file by an Orvane that starts now.
  History restarted(data, pool, errors, [this] { return now; });
  ASSERT_TRUE(restarted.rows(24));
  EXPECT_EQ(restarted.lowest_today(), 70);

  // Sixty seconds into the next day no row is from today, so there is no lowest.
  now = midnight + 86'400 + 60;
  EXPECT_EQ(history.lowest_today(), std::nullopt);
}

}  // namespace
}  // namespace orvane
