// A history file in any state, as another program, a crash or a newer Orvane may leave it:
// history pauses with its sentence and never crashes, and Clear history always leaves a working,
// empty file, keeping the one it found beside it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>

#include "history/history.h"
#include "history/history_store.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

constexpr int64_t kNow = 1'700'000'000;
const std::string kDamaged = "History is paused: the history file is damaged.";
const std::string kNewer = "History is paused: the history file was written by a newer Orvane.";

// The tables of the current version as SQLite itself writes them, without a version row.
constexpr const char* kTables =
    "CREATE TABLE schema_version(version INTEGER NOT NULL);"
    "CREATE TABLE samples(at INTEGER NOT NULL, score INTEGER NOT NULL, health TEXT NOT NULL,"
    " applications TEXT NOT NULL, memory TEXT NOT NULL, processor TEXT NOT NULL,"
    " browser TEXT NOT NULL, memory_percent INTEGER, processor_percent INTEGER,"
    " flow_minutes INTEGER NOT NULL, storage_percent INTEGER,"
    " top_application TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX samples_at ON samples(at);";

std::optional<std::string> read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file SQLite makes from `sql` (rollback journal, so it is whole on its own).
std::string file_made_by(const std::string& sql) {
  ScratchFolder scratch;
  const std::string path = scratch.path() + "/made.sqlite3";
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  return read_bytes(path).value_or("");
}

std::string with_version(const std::string& version) {
  return file_made_by(std::string(kTables) + "INSERT INTO schema_version VALUES (" + version +
                      ");");
}

// A sound header over row pages that are not: a few thousand rows, one page in the middle
// overwritten.
std::string damaged_row_pages() {
  std::string bytes = file_made_by(
      std::string(kTables) +
      "INSERT INTO schema_version VALUES (2);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
      " INSERT INTO samples SELECT i, 50, 'healthy', 'ok', 'ok', 'ok', 'ok', NULL, NULL, 0,"
      " NULL, printf('%.60c', 'x') FROM n;");
  constexpr size_t kPage = 4096;
  const size_t middle = bytes.size() / kPage / 2;
  EXPECT_GT(middle, 2u);
  bytes.replace(middle * kPage, kPage, std::string(kPage, '\xaa'));
  return bytes;
}

// The same file marked as written with a write-ahead log, so SQLite reads its -wal.
std::string in_wal_mode(std::string bytes) {
  bytes[18] = bytes[19] = '\x02';
  return bytes;
}

std::string random_bytes(size_t size) {
  std::mt19937 random(20'260'517);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TodayOrvane report_scoring(uint8_t score) {
  TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(kNow);
  report.measured_at = kNow;
  report.system_score = score;
  return report;
}

struct FileCase {
  const char* name;
  std::string file;
  std::optional<std::string> wal;     // written as the file's -wal when given
  std::optional<std::string> paused;  // the sentence, or none when the file works as it is
};

TEST(DamagedHistoryFile, PausesWithItsSentenceAndClearingKeepsItAndStartsAWorkingFile) {
  const std::string version_two = with_version("2");
  const std::vector<FileCase> cases = {
      {"lowest version", with_version("-2147483648"), std::nullopt, kDamaged},
      {"version -1", with_version("-1"), std::nullopt, kDamaged},
      {"version -5", with_version("-5"), std::nullopt, kDamaged},
      {"version -10", with_version("-10"), std::nullopt, kDamaged},
      {"version 0", with_version("0"), std::nullopt, kDamaged},
      {"version as text", with_version("'two'"), std::nullopt, kDamaged},
      {"two versions", with_version("1), (2"), std::nullopt, kDamaged},
      {"newer version", with_version(std::to_string(kHistorySchemaVersion + 1)), std::nullopt,
       kNewer},
      {"version 1 without the rows table",
       file_made_by("CREATE TABLE schema_version(version INTEGER NOT NULL);"
                    "INSERT INTO schema_version VALUES (1);"),
       std::nullopt, kDamaged},
      {"another program's tables", file_made_by("CREATE TABLE notes(text TEXT);"), std::nullopt,
       kDamaged},
      {"damaged row pages", damaged_row_pages(), std::nullopt, kDamaged},
      {"random bytes", random_bytes(8192), std::nullopt, kDamaged},
      {"truncated header", version_two.substr(0, 40), std::nullopt, kDamaged},
      {"empty file", "", std::nullopt, std::nullopt},
      {"garbage write-ahead log", in_wal_mode(version_two), random_bytes(4096 + 32), std::nullopt},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder home;
    const std::string data = home.path() + "/orvane";
    const std::string file = data + "/" + kHistoryFileName;
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    write_bytes(file, c.file);
    if (c.wal) write_bytes(file + "-wal", *c.wal);
    WorkerPool pool(1);
    std::ostringstream errors;
    History history(data, pool, errors, [] { return kNow; });

    auto rows = history.rows(24);
    auto recorded = history.record_and_wait(report_scoring(40));
    if (c.paused) {
      ASSERT_FALSE(rows);
      EXPECT_EQ(rows.error(), *c.paused);
      ASSERT_FALSE(recorded);
      EXPECT_EQ(recorded.error(), *c.paused);
      EXPECT_EQ(history.paused(), c.paused);
      EXPECT_EQ(errors.str(), *c.paused + "\n");
    } else {
      ASSERT_TRUE(rows) << rows.error();
      ASSERT_TRUE(recorded) << recorded.error();
      EXPECT_EQ(history.paused(), std::nullopt);
    }

    ASSERT_TRUE(history.clear()) << history.paused().value_or("");
    EXPECT_EQ(history.paused(), std::nullopt);
    EXPECT_EQ(history.lowest_today(), std::nullopt);
    ASSERT_TRUE(history.record_and_wait(report_scoring(77)));
    EXPECT_EQ(history.rows(24).value().size(), 1u);
    EXPECT_EQ(history.lowest_today(), 77);
    // Another Orvane starting now finds the same working file.
    WorkerPool other_pool(1);
    History other(data, other_pool, errors, [] { return kNow; });
    auto seen = other.rows(24);
    ASSERT_TRUE(seen) << seen.error();
    EXPECT_EQ(seen.value().size(), 1u);

    const auto kept = read_bytes(file + ".damaged");
    const auto kept_wal = read_bytes(file + ".damaged-wal");
    if (c.paused) {
      EXPECT_EQ(kept, c.file) << "the file found is kept as it was";
      EXPECT_EQ(kept_wal, c.wal);
    } else {
      EXPECT_EQ(kept, std::nullopt) << "a working file is emptied, not set aside";
    }
  }
}

// A file SQLite cannot open at all (here a link, which history never follows) is moved aside
// whole, and a new file takes its place.
TEST(DamagedHistoryFile, AFileThatCannotBeResetIsMovedAsideAndANewOneStarted) {
  ScratchFolder home;
  const std::string data = home.path() + "/orvane";
  const std::string file = data + "/" + kHistoryFileName;
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  home.write("elsewhere", "not history");
  ASSERT_EQ(symlink((home.path() + "/elsewhere").c_str(), file.c_str()), 0);
  write_bytes(file + "-wal", "old log");
  WorkerPool pool(1);
  std::ostringstream errors;
  History history(data, pool, errors, [] { return kNow; });
  EXPECT_FALSE(history.rows(24));

  ASSERT_TRUE(history.clear()) << history.paused().value_or("");
  ASSERT_TRUE(history.record_and_wait(report_scoring(64)));
  EXPECT_EQ(history.rows(24).value().size(), 1u);
  struct stat status {};
  ASSERT_EQ(lstat(file.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  ASSERT_EQ(lstat((file + ".damaged").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(read_bytes(home.path() + "/elsewhere"), "not history");
  EXPECT_EQ(read_bytes(file + ".damaged-wal"), "old log");
}

// Two Orvane processes share the file: what one does to it, the other sees on its next use.
TEST(SharedHistoryFile, AClearElsewhereResetsTheLowestScoreAndANewFileIsReopened) {
  ScratchFolder home;
  const std::string data = home.path() + "/orvane";
  const std::string file = data + "/" + kHistoryFileName;
  WorkerPool pool(1);
  std::ostringstream errors;
  History tray(data, pool, errors, [] { return kNow; });
  History window(data, pool, errors, [] { return kNow; });
  ASSERT_TRUE(tray.record_and_wait(report_scoring(30)));
  EXPECT_EQ(tray.lowest_today(), 30);

  ASSERT_TRUE(window.clear());
  ASSERT_TRUE(tray.record_and_wait(report_scoring(70)));
  EXPECT_EQ(tray.lowest_today(), 70) << "the score from before the clear is gone";

  // A new file put in its place with its companions gone, as a clear does when the old file
  // cannot be reset.
  const std::string fresh = home.path() + "/fresh.sqlite3";
  write_bytes(fresh, with_version("2"));
  ASSERT_EQ(rename(fresh.c_str(), file.c_str()), 0);
  for (const char* companion : {"-wal", "-shm"}) unlink((file + companion).c_str());
  ASSERT_TRUE(tray.record_and_wait(report_scoring(55)));
  auto rows = window.rows(24);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows.value().size(), 1u) << "the row went to the new file";
  EXPECT_EQ(rows.value()[0].system_score, 55);
  EXPECT_EQ(tray.lowest_today(), 55);
}

}  // namespace
}  // namespace orvane
