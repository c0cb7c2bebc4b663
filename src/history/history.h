#pragma once

// The score history as the app uses it: one file in the user's data folder, written on the worker
// pool so a report never waits for it, pruned to 30 days at start. When the file cannot be used
// (locked, full, read-only, damaged) history pauses: the reason is said once on the error stream
// and answered to whoever asks, and everything else goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "history/history_bucket.h"
#include "history/history_limits.h"
#include "history/history_row.h"
#include "models/today_orvane.h"
#include "notices/notices.h"
#include "platform/power.h"
#include "util/result.h"
#include "util/worker_pool.h"

namespace orvane {

inline constexpr const char* kHistoryFileName = "history.sqlite3";
// Beside the file: every Orvane process holds it while it uses the file.
inline constexpr const char* kHistoryLockName = "history.lock";
inline constexpr int64_t kHistoryKeepSeconds = 30 * 24 * 60 * 60;
inline constexpr int kBatteryFloorPercent = 20;

// Seconds since 1970, now.
int64_t seconds_now();
// The local midnight that starts the day of `at`.
int64_t local_day_start(int64_t at);

// Whether a background sample is due: sampling is on, `interval_minutes` have passed since the
// last report, and the machine is not on a battery below 20 %.
bool background_sample_due(int64_t now, int64_t last_report_at, int interval_minutes,
                           const platform::PowerState& power);
// The same rule with the interval in seconds.
bool background_sample_due_after(int64_t now, int64_t last_report_at, int64_t interval_seconds,
                                 const platform::PowerState& power);

class History {
 public:
  using Clock = std::function<int64_t()>;
  // Told of every recorded report (on a pool thread), with what the notices need.
  using ReportObserver = std::function<void(const TodayOrvane&, const NoticeSample&)>;

  // `data_folder` none: no home folder, so history stays paused.
  History(std::optional<std::string> data_folder, WorkerPool& pool, std::ostream& errors,
          Clock clock = seconds_now);

  // Opens the file and prunes what is older than 30 days, on the pool.
  void start();
  // Appends a row for `report` on the pool, then tells the observer.
  void record(const TodayOrvane& report);
  // The same, waiting for it; the paused sentence when the row could not be written.
  Status record_and_wait(const TodayOrvane& report);
  void set_report_observer(ReportObserver observer);

  // Rows of the last `hours` hours, oldest first. Blocking; the paused sentence while paused.
  Result<std::vector<HistoryRow>> rows(int hours);
  // The last `hours` hours in spans of at least `bucket_seconds`, widened to at most
  // kMaxHistoryBuckets spans. Blocking; the paused sentence while paused.
  Result<std::vector<HistoryBucket>> buckets(int hours, int64_t bucket_seconds);
  // Removes every row. When the file cannot be emptied (damaged, not ours, written by a newer
  // Orvane) for any reason but another holder, a copy of it is kept as "history.sqlite3.damaged"
  // (its write-ahead log as "history.sqlite3.damaged-wal") and history starts afresh: the file is
  // reset in place where SQLite can open it, otherwise a new one takes its place. Fails only when
  // another holder keeps it or the folder cannot be written. Blocking.
  Status clear();

  // "History is paused: …" while it is, otherwise none. Never waits for the file.
  std::optional<std::string> paused() const;
  // The lowest score recorded today (local day), if any. Never waits for the file.
  std::optional<uint8_t> lowest_today() const;
  // When the last report was recorded (or history started); for background sampling.
  int64_t last_report_at() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  WorkerPool& pool_;
};

}  // namespace orvane
