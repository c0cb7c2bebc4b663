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
#include "history/history_row.h"
#include "util/result.h"

struct sqlite3;

namespace orvane {

// The schema this build writes. Version 1 lacked the storage figure and the top application.
inline constexpr int kHistorySchemaVersion = 2;

// Failures are sentences of the form "History is paused: {why}.", ready for the user.
class HistoryStore {
 public:
  // Opens the file at `path`, creating it when missing (its folder must exist), and brings its
  // schema up to date.
  static Result<std::unique_ptr<HistoryStore>> open(const std::string& path);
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

 private:
  explicit HistoryStore(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// The sentence for a SQLite result code, as the store reports it.
std::string history_failure(int code);

// Whether `sentence` says the file is damaged (so a new one may take its place).
bool history_file_damaged(const std::string& sentence);

}  // namespace orvane
