#pragma once

// The score history in fixed spans of time, for charts of many days: one small record per span
// instead of every row, so a month answers in a few hundred points.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// At most this many spans in one answer; a smaller span asked for is widened to fit.
inline constexpr int64_t kMaxHistoryBuckets = 500;

// The rows whose time falls in [at, at + span): their lowest and mean score and how many there
// were. Spans start at multiples of the span length since 1970, so they stay put between calls.
struct HistoryBucket {
  int64_t at = 0;
  int lowest = 0;
  double mean = 0;
  int64_t samples = 0;
  bool operator==(const HistoryBucket&) const = default;
};

// The span length to use for `requested_seconds` over `range_seconds`: at least one second, and
// wide enough that the range holds at most kMaxHistoryBuckets spans (plus the one cut at its
// start).
int64_t history_bucket_seconds(int64_t range_seconds, int64_t requested_seconds);

// [{"at":…,"lowest":…,"mean":…,"samples":…}, …], oldest first; the mean with one decimal.
std::string history_buckets_json(const std::vector<HistoryBucket>& buckets);

}  // namespace orvane
