#include "history/history_bucket.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "history/history_store.h"

namespace orvane {

int64_t history_bucket_seconds(int64_t range_seconds, int64_t requested_seconds) {
  const int64_t range = std::max<int64_t>(range_seconds, 1);
  const int64_t fitting = (range + kMaxHistoryBuckets - 1) / kMaxHistoryBuckets;
  return std::max({requested_seconds, fitting, int64_t{1}});
}

// Two columns of every row in file order (the "+" keeps SQLite off the time index, whose per-row
// lookups cost more than reading the table straight through), summed into the spans in place.
Result<std::vector<HistoryBucket>> HistoryStore::buckets_since(int64_t since,
                                                               int64_t bucket_seconds) {
  static constexpr const char* kSql = "SELECT at, score FROM samples WHERE +at >= ?1";
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db_, kSql, -1, &statement, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(statement);
    fault_ = history_fault(code, sqlite3_system_errno(db_));  // told by kind, as in every query
    return Failure{history_failure(code, sqlite3_system_errno(db_))};
  }
  sqlite3_bind_int64(statement, 1, since);
  const int64_t span = std::max<int64_t>(bucket_seconds, 1);
  const int64_t first = since / span;
  struct Sum {
    int lowest = 256;
    int64_t total = 0;
    int64_t samples = 0;
  };
  std::vector<Sum> sums;
  for (;;) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const int64_t at = sqlite3_column_int64(statement, 0);
    const int score = std::clamp(sqlite3_column_int(statement, 1), 0, 255);
    // The answer stays bounded whatever the file holds (rows from a clock that was set back).
    const int64_t index = at / span - first;
    if (index < 0 || index > kMaxHistoryBuckets) continue;
    if (static_cast<size_t>(index) >= sums.size()) sums.resize(static_cast<size_t>(index) + 1);
    Sum& sum = sums[static_cast<size_t>(index)];
    sum.lowest = std::min(sum.lowest, score);
    sum.total += score;
    ++sum.samples;
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) {
    fault_ = history_fault(code, sqlite3_system_errno(db_));
    return Failure{history_failure(code, sqlite3_system_errno(db_))};
  }
  std::vector<HistoryBucket> buckets;
  for (size_t i = 0; i < sums.size(); ++i) {
    if (sums[i].samples == 0) continue;
    buckets.push_back({(first + static_cast<int64_t>(i)) * span, sums[i].lowest,
                       static_cast<double>(sums[i].total) / static_cast<double>(sums[i].samples),
                       sums[i].samples});
  }
  return buckets;
}

std::string history_buckets_json(const std::vector<HistoryBucket>& buckets) {
  std::string out;
  out.reserve(buckets.size() * 64 + 2);
  char number[32];
  auto append = [&](auto value) {
    auto [end, error] = std::to_chars(number, number + sizeof number, value);
    out.append(number, error == std::errc() ? end : number);
  };
  out += '[';
  for (size_t i = 0; i < buckets.size(); ++i) {
    const HistoryBucket& bucket = buckets[i];
    if (i > 0) out += ',';
    out += "{\"at\":";
    append(bucket.at);
    out += ",\"lowest\":";
    append(bucket.lowest);
    // Tenths, written as an integer part and one digit: no locale, no exponent.
    const int64_t tenths = std::llround(bucket.mean * 10);
    out += ",\"mean\":";
    append(tenths / 10);
    if (tenths % 10 != 0) {
      out += '.';
      append(tenths % 10);
    }
    out += ",\"samples\":";
    append(bucket.samples);
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace orvane
