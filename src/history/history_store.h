#pragma once

// The score history in one SQLite file: a table of samples, a schema version table and the
// migrations between versions. Several connections, in this process or in another copy of
// Orvane, may write at once; SQLite's locks (with write-ahead logging) keep the file whole and a
// writer waits a few seconds for another before it gives up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_bucket.h"
#include "history/history_fault.h"
#include "history/history_row.h"
#include "util/result.h"

struct sqlite3;

namespace orvane {

// The schema this build writes. Version 1 lacked the storage figure and the top application.
inline constexpr int kHistorySchemaVersion = 2;

// Failures are sentences of the form "History is paused: {why}.", ready for the user; the kind of
// the latest one is kept beside them.
class HistoryStore {
 public:
  // Opens the file at `path`, creating it when missing (its folder must exist), checks that it is
  // whole and brings its schema up to date. On failure `fault` says what kind it was.
  static Result<std::unique_ptr<HistoryStore>> open(const std::string& path, HistoryFault* fault);
  // Empties the file at `path` in place, whatever its pages hold, so that `open` finds a new
  // file; other connections to it see the change. Does not create a missing file.
  static Status reset(const std::string& path);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  Status append(const HistoryRow& row);
  // Rows with `at` at or after `since`, oldest first.
  Result<std::vector<HistoryRow>> rows_since(int64_t since);
  // Removes rows older than `before`; how many went.
  Result<int64_t> prune_before(int64_t before);
  Status clear();
  // The lowest score at or after `since`, or none without rows.
  Result<std::optional<uint8_t>> lowest_since(int64_t since);
  // Rows at or after `since` grouped into spans of `bucket_seconds`, oldest first; the first
  // kMaxHistoryBuckets + 1 spans only (history_bucket.cpp).
  Result<std::vector<HistoryBucket>> buckets_since(int64_t since, int64_t bucket_seconds);

  // A number that changes whenever another connection has changed the file since the last call.
  Result<int64_t> data_version();

  // The kind of the latest failure of this store.
  HistoryFault fault() const { return fault_; }

 private:
  explicit HistoryStore(sqlite3* db) : db_(db) {}
  template <class T>
  Result<T> failed(int code);
  sqlite3* db_;
  HistoryFault fault_ = HistoryFault::kNone;
};

// The kind of failure a SQLite result code is. `system_error` is the errno SQLite met beneath a
// file it could not open or read (sqlite3_system_errno), which tells a full disk from the rest.
HistoryFault history_fault(int code, int system_error = 0);
// The sentence for a SQLite result code, as the store reports it: its kind's sentence.
std::string history_failure(int code, int system_error = 0);

}  // namespace orvane
