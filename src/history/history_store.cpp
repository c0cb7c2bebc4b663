#include "history/history_store.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "history/history_fields.h"

namespace orvane {
namespace {

constexpr int kBusyWaitMs = 5000;

// Inside this file a failure is a code until it reaches the caller: a SQLite result code, or this
// one for a file a newer Orvane wrote. A schema that does not match its version is SQLITE_CORRUPT.
constexpr int kNewerFile = -1;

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

// Every field of the table belongs to a schema version this build knows how to make.
static_assert(std::ranges::all_of(kHistoryFields, [](const HistoryField& field) {
  return field.since_version >= 1 && field.since_version <= kHistorySchemaVersion;
}));

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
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
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

int execute(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  return sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
}

std::string column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string(text, sqlite3_column_bytes(statement, column)) : "";
}

std::optional<int> column_percent(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int(statement, column);
}

// A row's value as it is bound: whole numbers as 64-bit integers, the rest as they are.
int64_t stored(int64_t value) {
  return value;
}
int64_t stored(uint8_t value) {
  return value;
}
int64_t stored(uint32_t value) {
  return value;
}
const std::string& stored(const std::string& value) {
  return value;
}
const std::optional<int>& stored(const std::optional<int>& value) {
  return value;
}

// A stored column into a row's value; numbers outside the value's range are held to it.
void read_column(sqlite3_stmt* statement, int column, int64_t& value) {
  value = sqlite3_column_int64(statement, column);
}
void read_column(sqlite3_stmt* statement, int column, uint8_t& value) {
  value = static_cast<uint8_t>(std::clamp(sqlite3_column_int(statement, column), 0, 255));
}
void read_column(sqlite3_stmt* statement, int column, uint32_t& value) {
  value = static_cast<uint32_t>(std::max<int64_t>(0, sqlite3_column_int64(statement, column)));
}
void read_column(sqlite3_stmt* statement, int column, std::string& value) {
  value = column_text(statement, column);
}
void read_column(sqlite3_stmt* statement, int column, std::optional<int>& value) {
  value = column_percent(statement, column);
}

// A statement that asks about the schema failed: a plain error there means the tables are not
// the ones this version has (a missing table or column), so the file is not ours to trust.
int schema_failure(int code) {
  return (code & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : code;
}

// Whether SQLite finds every page of the file sound. The probe reads the whole file once; a month
// of history is a few hundred pages.
int check_whole(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check(1)");
  if (check.code() != SQLITE_OK) return check.code();
  const int stepped = check.step();
  if (stepped != SQLITE_ROW) return stepped;
  return column_text(check.get(), 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

// The stored version: 0 for a new file, which holds no tables of its own yet.
int read_version(sqlite3* db, int64_t& version) {
  Statement read(db, "SELECT version FROM schema_version LIMIT 2");
  if (read.code() != SQLITE_OK) return schema_failure(read.code());
  int stepped = read.step();
  if (stepped == SQLITE_DONE) {
    Statement others(db,
                     "SELECT count(*) FROM sqlite_schema WHERE type = 'table'"
                     " AND name <> 'schema_version' AND name NOT LIKE 'sqlite%'");
    if (others.code() != SQLITE_OK) return others.code();
    if (int counted = others.step(); counted != SQLITE_ROW) return counted;
    if (sqlite3_column_int64(others.get(), 0) != 0) return SQLITE_CORRUPT;
    version = 0;
    return SQLITE_OK;
  }
  if (stepped != SQLITE_ROW) return stepped;
  if (sqlite3_column_type(read.get(), 0) != SQLITE_INTEGER) return SQLITE_CORRUPT;
  version = sqlite3_column_int64(read.get(), 0);
  stepped = read.step();
  if (stepped == SQLITE_ROW) return SQLITE_CORRUPT;  // two versions: which one is true?
  if (stepped != SQLITE_DONE) return stepped;
  if (version > kHistorySchemaVersion) return kNewerFile;
  return version >= 1 ? SQLITE_OK : SQLITE_CORRUPT;
}

// Brings the schema to the current version inside one write transaction, so that two copies
// starting together migrate once. Any stored version outside 1..current, or tables that do not
// match it, is refused before a single step runs.
int migrate(sqlite3* db) {
  if (int begun = execute(db, "BEGIN IMMEDIATE"); begun != SQLITE_OK) return begun;
  auto run = [db]() -> int {
    if (int made =
            execute(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        made != SQLITE_OK) {
      return schema_failure(made);
    }
    int64_t version = 0;
    if (int read = read_version(db, version); read != SQLITE_OK) return read;
    const int64_t found = version;
    if (version == 0) {
      if (int made = execute(db, kCreateVersion1); made != SQLITE_OK) return made;
      if (int set = execute(db, "INSERT INTO schema_version(version) VALUES (1)");
          set != SQLITE_OK) {
        return set;
      }
      version = 1;
    }
    {
      const std::string probe =
          "SELECT " + history_columns(static_cast<int>(version)) + " FROM samples LIMIT 0";
      Statement matches(db, probe.c_str());
      if (matches.code() != SQLITE_OK) return schema_failure(matches.code());
    }
    for (; version < kHistorySchemaVersion; ++version) {
      if (int stepped_up = execute(db, kMigrations[version - 1]); stepped_up != SQLITE_OK) {
        return schema_failure(stepped_up);
      }
    }
    if (found == kHistorySchemaVersion) return SQLITE_OK;
    return execute(db,
                   "UPDATE schema_version SET version = " + std::to_string(kHistorySchemaVersion));
  };
  const int done = run();
  if (done != SQLITE_OK) {
    (void)execute(db, "ROLLBACK");
    return done;
  }
  return execute(db, "COMMIT");
}

// Opens a connection that never touches the file's companions by name when it closes: without a
// checkpoint at close SQLite neither folds the -wal into the file nor deletes the -wal and -shm.
// Another Orvane may have replaced the file since this connection opened it, and those names
// would then be the new file's.
int connect(const std::string& path, int flags, sqlite3** db) {
  const int code = sqlite3_open_v2(path.c_str(), db,
                                   flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, kBusyWaitMs);
  return sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// The errno behind a failed open of the file at `path`. SQLite retries a failed open read-only, so
// the errno it keeps says the file is missing even when the disk had no room to create it: only
// then, a folder whose file system has no block or file left for this user is taken as the
// cause. A file system that counts no files (btrfs, vfat) says nothing about files left.
int open_failure_cause(sqlite3* db, int code, const std::string& path) {
  const int system_error = sqlite3_system_errno(db);
  if ((code & 0xff) != SQLITE_CANTOPEN || system_error != ENOENT) return system_error;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) == 0 &&
      (space.f_bavail == 0 || (space.f_files != 0 && space.f_favail == 0))) {
    return ENOSPC;
  }
  return system_error;
}

}  // namespace

HistoryFault history_fault(int code, int system_error) {
  if (code == kNewerFile) return HistoryFault::kNewer;
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return HistoryFault::kNone;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryFault::kBusy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HistoryFault::kDamaged;
    case SQLITE_FULL:
      return HistoryFault::kFull;
    case SQLITE_CANTOPEN:
      // A file that could not be created on a full disk fails to open.
      return history_errno_fault(system_error);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return HistoryFault::kUnwritable;
    case SQLITE_IOERR:
      if (system_error == ENOSPC || system_error == EDQUOT) return HistoryFault::kFull;
      return HistoryFault::kOther;
    case SQLITE_NOMEM:
      return HistoryFault::kNoMemory;
    default:
      return HistoryFault::kOther;
  }
}

std::string history_failure(int code, int system_error) {
  return history_fault_sentence(history_fault(code, system_error), sqlite3_errstr(code));
}

Result<std::unique_ptr<HistoryStore>> HistoryStore::open(const std::string& path,
                                                         HistoryFault* fault) {
  sqlite3* db = nullptr;
  auto refuse = [&](int code) -> Result<std::unique_ptr<HistoryStore>> {
    const int system_error = open_failure_cause(db, code, path);
    sqlite3_close(db);
    if (fault != nullptr) *fault = history_fault(code, system_error);
    return Failure{history_failure(code, system_error)};
  };
  if (int code = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db); code != SQLITE_OK)
    return refuse(code);
  // Before anything is written to it: a damaged file stays as it was found.
  if (int whole = check_whole(db); whole != SQLITE_OK) return refuse(whole);
  // A file that is not ours is refused inside a transaction that is rolled back, so it stays
  // as it was found.
  if (int migrated = migrate(db); migrated != SQLITE_OK) return refuse(migrated);
  // Write-ahead logging lets the page read while a sample is written, and keeps a crash from
  // tearing the file; NORMAL syncing is safe with it.
  {
    // Finished before anything else runs: a statement left open would hold the file.
    Statement wal(db, "PRAGMA journal_mode=WAL");
    if (wal.code() != SQLITE_OK) return refuse(wal.code());
    if (int stepped = wal.step(); stepped != SQLITE_ROW) return refuse(stepped);
  }
  if (int synced = execute(db, "PRAGMA synchronous=NORMAL"); synced != SQLITE_OK)
    return refuse(synced);
  // A row costs two pages of log. With SQLite's defaults the log grows for about 500 rows (nearly
  // two days at 5 minutes) to 4 MB and stays that size; folded into the file every 64 pages and cut
  // back to 256 KiB after that, it stays small while the app runs for days.
  if (int limited = execute(db, "PRAGMA wal_autocheckpoint=64; PRAGMA journal_size_limit=262144");
      limited != SQLITE_OK)
    return refuse(limited);
  if (fault != nullptr) *fault = HistoryFault::kNone;
  return std::unique_ptr<HistoryStore>(new HistoryStore(db));
}

Status HistoryStore::reset(const std::string& path) {
  sqlite3* db = nullptr;
  int code = connect(path, SQLITE_OPEN_READWRITE, &db);
  if (code == SQLITE_OK) code = sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
  if (code == SQLITE_OK) code = execute(db, "VACUUM");
  if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
  const int system_error = sqlite3_system_errno(db);
  sqlite3_close(db);
  if (code != SQLITE_OK) return Failure{history_failure(code, system_error)};
  return Done{};
}

HistoryStore::~HistoryStore() {
  sqlite3_close(db_);
}

template <class T>
Result<T> HistoryStore::failed(int code) {
  const int system_error = sqlite3_system_errno(db_);
  fault_ = history_fault(code, system_error);
  return Failure{history_failure(code, system_error)};
}

Status HistoryStore::append(const HistoryRow& row) {
  std::string sql = "INSERT INTO samples(" + history_columns(kHistorySchemaVersion) + ") VALUES (";
  for (size_t i = 0; i < kHistoryFields.size(); ++i) sql += i == 0 ? "?" : ",?";
  Statement insert(db_, (sql + ")").c_str());
  if (insert.code() != SQLITE_OK) return failed<Done>(insert.code());
  int index = 1;
  for (const HistoryField& field : kHistoryFields) {
    std::visit([&](auto member) { insert.bind(index, stored(row.*member)); }, field.member);
    ++index;
  }
  if (int stepped = insert.step(); stepped != SQLITE_DONE) return failed<Done>(stepped);
  return Done{};
}

Result<std::vector<HistoryRow>> HistoryStore::rows_since(int64_t since) {
  using Rows = std::vector<HistoryRow>;
  Statement select(db_, ("SELECT " + history_columns(kHistorySchemaVersion) +
                         " FROM samples WHERE at >= ? ORDER BY at, rowid")
                            .c_str());
  if (select.code() != SQLITE_OK) return failed<Rows>(select.code());
  select.bind(1, since);
  Rows rows;
  for (;;) {
    int stepped = select.step();
    if (stepped == SQLITE_DONE) break;
    if (stepped != SQLITE_ROW) return failed<Rows>(stepped);
    sqlite3_stmt* s = select.get();
    HistoryRow row;
    int column = 0;
    for (const HistoryField& field : kHistoryFields) {
      std::visit([&](auto member) { read_column(s, column, row.*member); }, field.member);
      ++column;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<int64_t> HistoryStore::prune_before(int64_t before) {
  Statement prune(db_, "DELETE FROM samples WHERE at < ?");
  if (prune.code() != SQLITE_OK) return failed<int64_t>(prune.code());
  prune.bind(1, before);
  if (int stepped = prune.step(); stepped != SQLITE_DONE) return failed<int64_t>(stepped);
  return static_cast<int64_t>(sqlite3_changes(db_));
}

Status HistoryStore::clear() {
  if (int code = execute(db_, "DELETE FROM samples"); code != SQLITE_OK) return failed<Done>(code);
  return Done{};
}

Result<std::optional<uint8_t>> HistoryStore::lowest_since(int64_t since) {
  using Lowest = std::optional<uint8_t>;
  Statement lowest(db_, "SELECT MIN(score) FROM samples WHERE at >= ?");
  if (lowest.code() != SQLITE_OK) return failed<Lowest>(lowest.code());
  lowest.bind(1, since);
  if (int stepped = lowest.step(); stepped != SQLITE_ROW) return failed<Lowest>(stepped);
  if (sqlite3_column_type(lowest.get(), 0) == SQLITE_NULL) return Lowest{};
  return Lowest(static_cast<uint8_t>(std::clamp(sqlite3_column_int(lowest.get(), 0), 0, 255)));
}

Result<int64_t> HistoryStore::data_version() {
  Statement version(db_, "PRAGMA data_version");
  if (version.code() != SQLITE_OK) return failed<int64_t>(version.code());
  if (int stepped = version.step(); stepped != SQLITE_ROW) return failed<int64_t>(stepped);
  return static_cast<int64_t>(sqlite3_column_int64(version.get(), 0));
}

}  // namespace orvane
