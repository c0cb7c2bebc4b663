#include "history/history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace orvane {
namespace {

constexpr int kBusyWaitMs = 5000;

// Version 1 and the steps that bring each version to the next; index i takes version i+1 to i+2.
constexpr std::string_view kCreateVersion1 =
    "CREATE TABLE samples(at INTEGER NOT NULL, score INTEGER NOT NULL, health TEXT NOT NULL,"
    " applications TEXT NOT NULL, memory TEXT NOT NULL, processor TEXT NOT NULL,"
    " browser TEXT NOT NULL, memory_percent INTEGER, processor_percent INTEGER,"
    " flow_minutes INTEGER NOT NULL);"
    "CREATE INDEX samples_at ON samples(at);";
constexpr std::string_view kMigrations[] = {
    "ALTER TABLE samples ADD COLUMN storage_percent INTEGER;"
    "ALTER TABLE samples ADD COLUMN top_application TEXT NOT NULL DEFAULT '';",
};
static_assert(std::size(kMigrations) == kHistorySchemaVersion - 1);

constexpr const char* kColumns =
    "at, score, health, applications, memory, processor, browser, memory_percent,"
    " processor_percent, storage_percent, flow_minutes, top_application";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int code() const { return code_; }
  sqlite3_stmt* get() const { return statement_; }
  void bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void bind(int index, const std::string& value) {
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  void bind(int index, const std::optional<int>& value) {
    if (value) {
      sqlite3_bind_int64(statement_, index, *value);
    } else {
      sqlite3_bind_null(statement_, index);
    }
  }
  int step() { return code_ = sqlite3_step(statement_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

Status failed(int code) {
  return Failure{history_failure(code)};
}

Status execute(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  int code = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return failed(code);
  return Done{};
}

std::string column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string(text, sqlite3_column_bytes(statement, column)) : "";
}

std::optional<int> column_percent(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int(statement, column);
}

// Brings the schema to the current version inside one write transaction, so that two copies
// starting together migrate once.
Status migrate(sqlite3* db) {
  if (auto begun = execute(db, "BEGIN IMMEDIATE"); !begun) return begun;
  auto run = [db]() -> Status {
    if (auto made =
            execute(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        !made)
      return made;
    int version = 0;
    {
      Statement read(db, "SELECT version FROM schema_version");
      if (read.code() != SQLITE_OK) return failed(read.code());
      int stepped = read.step();
      if (stepped == SQLITE_ROW) {
        version = sqlite3_column_int(read.get(), 0);
      } else if (stepped != SQLITE_DONE) {
        return failed(stepped);
      }
    }
    if (version > kHistorySchemaVersion) {
      return Failure{"History is paused: the history file was written by a newer Orvane."};
    }
    if (version == kHistorySchemaVersion) return Done{};
    if (version == 0) {
      if (auto made = execute(db, kCreateVersion1); !made) return made;
      if (auto set = execute(db, "INSERT INTO schema_version(version) VALUES (1)"); !set)
        return set;
      version = 1;
    }
    for (; version < kHistorySchemaVersion; ++version) {
      if (auto stepped_up = execute(db, kMigrations[version - 1]); !stepped_up) return stepped_up;
    }
    return execute(db,
                   "UPDATE schema_version SET version = " + std::to_string(kHistorySchemaVersion));
  };
  Status done = run();
  if (!done) {
    (void)execute(db, "ROLLBACK");
    return done;
  }
  return execute(db, "COMMIT");
}

}  // namespace

std::string history_failure(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "History is paused: another program is holding the history file.";
    case SQLITE_FULL:
      return "History is paused: the disk is full.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return "History is paused: Orvane may not write its history file.";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "History is paused: the history file is damaged.";
    case SQLITE_NOMEM:
      return "History is paused: Orvane ran out of memory.";
    default:
      return "History is paused: the history file could not be used (" +
             std::string(sqlite3_errstr(code)) + ").";
  }
}

bool history_file_damaged(const std::string& sentence) {
  return sentence == history_failure(SQLITE_CORRUPT);
}

Result<std::unique_ptr<HistoryStore>> HistoryStore::open(const std::string& path) {
  sqlite3* db = nullptr;
  int code = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close(db);
    return Failure{history_failure(code)};
  }
  std::unique_ptr<HistoryStore> store(new HistoryStore(db));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyWaitMs);
  // Write-ahead logging lets the page read while a sample is written, and keeps a crash from
  // tearing the file; NORMAL syncing is safe with it.
  {
    // Finished before anything else runs: a statement left open would hold the file.
    Statement wal(db, "PRAGMA journal_mode=WAL");
    if (wal.code() != SQLITE_OK) return Failure{history_failure(wal.code())};
    if (int stepped = wal.step(); stepped != SQLITE_ROW) return Failure{history_failure(stepped)};
  }
  if (auto synced = execute(db, "PRAGMA synchronous=NORMAL"); !synced)
    return Failure{synced.error()};
  if (auto migrated = migrate(db); !migrated) return Failure{migrated.error()};
  return store;
}

HistoryStore::~HistoryStore() {
  sqlite3_close(db_);
}

Status HistoryStore::append(const HistoryRow& row) {
  Statement insert(
      db_, (std::string("INSERT INTO samples(") + kColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
               .c_str());
  if (insert.code() != SQLITE_OK) return failed(insert.code());
  insert.bind(1, row.at);
  insert.bind(2, int64_t{row.system_score});
  insert.bind(3, row.health_state);
  insert.bind(4, row.applications);
  insert.bind(5, row.memory);
  insert.bind(6, row.processor);
  insert.bind(7, row.browser);
  insert.bind(8, row.memory_percent);
  insert.bind(9, row.processor_percent);
  insert.bind(10, row.storage_percent);
  insert.bind(11, int64_t{row.flow_remaining_minutes});
  insert.bind(12, row.top_application);
  if (int stepped = insert.step(); stepped != SQLITE_DONE) return failed(stepped);
  return Done{};
}

Result<std::vector<HistoryRow>> HistoryStore::rows_since(int64_t since) {
  Statement select(
      db_, (std::string("SELECT ") + kColumns + " FROM samples WHERE at >= ? ORDER BY at, rowid")
               .c_str());
  if (select.code() != SQLITE_OK) return Failure{history_failure(select.code())};
  select.bind(1, since);
  std::vector<HistoryRow> rows;
  for (;;) {
    int stepped = select.step();
    if (stepped == SQLITE_DONE) break;
    if (stepped != SQLITE_ROW) return Failure{history_failure(stepped)};
    sqlite3_stmt* s = select.get();
    HistoryRow row;
    row.at = sqlite3_column_int64(s, 0);
    row.system_score = static_cast<uint8_t>(std::clamp(sqlite3_column_int(s, 1), 0, 255));
    row.health_state = column_text(s, 2);
    row.applications = column_text(s, 3);
    row.memory = column_text(s, 4);
    row.processor = column_text(s, 5);
    row.browser = column_text(s, 6);
    row.memory_percent = column_percent(s, 7);
    row.processor_percent = column_percent(s, 8);
    row.storage_percent = column_percent(s, 9);
    row.flow_remaining_minutes =
        static_cast<uint32_t>(std::max<int64_t>(0, sqlite3_column_int64(s, 10)));
    row.top_application = column_text(s, 11);
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<int64_t> HistoryStore::prune_before(int64_t before) {
  Statement prune(db_, "DELETE FROM samples WHERE at < ?");
  if (prune.code() != SQLITE_OK) return Failure{history_failure(prune.code())};
  prune.bind(1, before);
  if (int stepped = prune.step(); stepped != SQLITE_DONE) return Failure{history_failure(stepped)};
  return static_cast<int64_t>(sqlite3_changes(db_));
}

Status HistoryStore::clear() {
  return execute(db_, "DELETE FROM samples");
}

Result<std::optional<uint8_t>> HistoryStore::lowest_since(int64_t since) {
  Statement lowest(db_, "SELECT MIN(score) FROM samples WHERE at >= ?");
  if (lowest.code() != SQLITE_OK) return Failure{history_failure(lowest.code())};
  lowest.bind(1, since);
  if (int stepped = lowest.step(); stepped != SQLITE_ROW) return Failure{history_failure(stepped)};
  if (sqlite3_column_type(lowest.get(), 0) == SQLITE_NULL) return std::optional<uint8_t>{};
  return std::optional<uint8_t>(
      static_cast<uint8_t>(std::clamp(sqlite3_column_int(lowest.get(), 0), 0, 255)));
}

}  // namespace orvane
