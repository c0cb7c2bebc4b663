#include "history/history.h"

#include <chrono>
#include <ctime>
#include <future>
#include <mutex>

#include "history/history_store.h"
#include "platform/volume.h"
#include "util/folder_files.h"

namespace orvane {

struct History::Shared {
  std::optional<std::string> folder;
  std::ostream& errors;
  Clock clock;

  // Held for every use of the file, which may wait on another writer for a few seconds.
  std::mutex file_mutex;
  std::unique_ptr<HistoryStore> store;

  // What the main thread may read at any time, under its own short lock.
  mutable std::mutex state_mutex;
  std::optional<std::string> paused;
  std::string last_said;
  std::optional<uint8_t> lowest;
  int64_t lowest_day = 0;
  int64_t last_report_at = 0;
  ReportObserver observer;

  Shared(std::optional<std::string> data_folder, std::ostream& stream, Clock now)
      : folder(std::move(data_folder)), errors(stream), clock(std::move(now)) {}

  void pause(const std::string& sentence) {
    std::lock_guard lock(state_mutex);
    paused = sentence;
    if (sentence == last_said) return;
    last_said = sentence;
    errors << sentence << "\n" << std::flush;
  }

  void resume() {
    std::lock_guard lock(state_mutex);
    paused.reset();
    last_said.clear();
  }

  // The open store, opening it first when needed; null (and paused) when it cannot be.
  HistoryStore* open_locked() {
    if (store) return store.get();
    if (!folder) {
      pause("History is paused: Orvane has no home folder to keep it in.");
      return nullptr;
    }
    auto made = open_folder_creating(*folder);
    if (!made) {
      pause("History is paused: Orvane may not write its history file.");
      return nullptr;
    }
    auto opened = HistoryStore::open(*folder + "/" + kHistoryFileName);
    if (!opened) {
      pause(opened.error());
      return nullptr;
    }
    store = std::move(opened).value();
    refresh_lowest_locked();
    return store.get();
  }

  // A failed use: pause, and drop a damaged store so the next use opens the file afresh.
  void failed_locked(const std::string& sentence) {
    pause(sentence);
    if (history_file_damaged(sentence)) store.reset();
  }

  void refresh_lowest_locked() {
    const int64_t day = local_day_start(clock());
    auto lowest_now = store->lowest_since(day);
    std::lock_guard lock(state_mutex);
    lowest_day = day;
    lowest = lowest_now ? lowest_now.value() : std::nullopt;
  }

  // With file_mutex held.
  Status append_locked(const HistoryRow& row) {
    HistoryStore* opened = open_locked();
    if (opened == nullptr) return Failure{*current_paused()};
    if (auto appended = opened->append(row); !appended) {
      failed_locked(appended.error());
      return appended;
    }
    resume();
    std::lock_guard lock(state_mutex);
    const int64_t day = local_day_start(clock());
    if (lowest_day != day) {
      lowest_day = day;
      lowest.reset();
    }
    if (row.at >= day && (!lowest || row.system_score < *lowest)) lowest = row.system_score;
    return Done{};
  }

  // Appends the report's row and tells the observer, both under the file's lock: whoever reads
  // the rows afterwards knows the observer has been told of each of them.
  Status record(const TodayOrvane& report) {
    const HistoryRow row = history_row_from(report, clock());
    std::lock_guard file(file_mutex);
    Status appended = append_locked(row);
    // The notices go by the report even when history is paused.
    recorded(report, row.at);
    return appended;
  }

  std::optional<std::string> current_paused() const {
    std::lock_guard lock(state_mutex);
    return paused;
  }

  void recorded(const TodayOrvane& report, int64_t at) {
    ReportObserver tell;
    {
      std::lock_guard lock(state_mutex);
      last_report_at = std::max(last_report_at, at);
      tell = observer;
    }
    if (!tell) return;
    NoticeSample sample;
    sample.at = at;
    sample.health = report.health_state;
    sample.flow_remaining_minutes = report.flow_remaining_minutes;
    if (folder) sample.data_volume = platform::volume_space(*folder);
    sample.working_day = in_working_day(at);
    tell(report, sample);
  }
};

int64_t seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t local_day_start(int64_t at) {
  std::time_t time = static_cast<std::time_t>(at);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return at - at % 86400;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

bool background_sample_due(int64_t now, int64_t last_report_at, int interval_minutes,
                           const platform::PowerState& power) {
  if (interval_minutes <= 0) return false;
  if (power.on_battery && power.battery_percent && *power.battery_percent < kBatteryFloorPercent) {
    return false;
  }
  return now - last_report_at >= int64_t{interval_minutes} * 60;
}

History::History(std::optional<std::string> data_folder, WorkerPool& pool, std::ostream& errors,
                 Clock clock)
    : shared_(std::make_shared<Shared>(std::move(data_folder), errors, std::move(clock))),
      pool_(pool) {
  shared_->last_report_at = shared_->clock();
}

void History::start() {
  pool_.submit(
      [shared = shared_]() -> WorkResult {
        std::lock_guard file(shared->file_mutex);
        HistoryStore* store = shared->open_locked();
        if (store == nullptr) return std::string();
        auto pruned = store->prune_before(shared->clock() - kHistoryKeepSeconds);
        if (!pruned) shared->failed_locked(pruned.error());
        return std::string();
      },
      [](WorkResult) {});
}

void History::record(const TodayOrvane& report) {
  pool_.submit(
      [shared = shared_, report]() -> WorkResult {
        (void)shared->record(report);
        return std::string();
      },
      [](WorkResult) {});
}

Status History::record_and_wait(const TodayOrvane& report) {
  return shared_->record(report);
}

void History::set_report_observer(ReportObserver observer) {
  std::lock_guard lock(shared_->state_mutex);
  shared_->observer = std::move(observer);
}

Result<std::vector<HistoryRow>> History::rows(int hours) {
  std::lock_guard file(shared_->file_mutex);
  HistoryStore* store = shared_->open_locked();
  if (store == nullptr) return Failure{*shared_->current_paused()};
  if (auto paused = shared_->current_paused()) return Failure{*paused};
  auto rows = store->rows_since(shared_->clock() - int64_t{hours} * 3600);
  if (!rows) shared_->failed_locked(rows.error());
  return rows;
}

Result<std::vector<HistoryBucket>> History::buckets(int hours, int64_t bucket_seconds) {
  std::lock_guard file(shared_->file_mutex);
  HistoryStore* store = shared_->open_locked();
  if (store == nullptr) return Failure{*shared_->current_paused()};
  if (auto paused = shared_->current_paused()) return Failure{*paused};
  const int64_t range = int64_t{hours} * 3600;
  auto buckets =
      store->buckets_since(shared_->clock() - range, history_bucket_seconds(range, bucket_seconds));
  if (!buckets) shared_->failed_locked(buckets.error());
  return buckets;
}

Status History::clear() {
  std::lock_guard file(shared_->file_mutex);
  HistoryStore* store = shared_->open_locked();
  if (store != nullptr) {
    if (auto cleared = store->clear(); !cleared) {
      shared_->failed_locked(cleared.error());
      return cleared;
    }
  } else {
    // A damaged file holds nothing worth keeping: start a new one in its place.
    if (!history_file_damaged(*shared_->current_paused())) {
      return Failure{*shared_->current_paused()};
    }
    auto folder = open_folder_creating(*shared_->folder, false);
    if (!folder) return Failure{folder.error()};
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (auto removed = remove_file(folder.value(), std::string(kHistoryFileName) + suffix);
          !removed) {
        return removed;
      }
    }
    if (shared_->open_locked() == nullptr) return Failure{*shared_->current_paused()};
  }
  shared_->resume();
  std::lock_guard lock(shared_->state_mutex);
  shared_->lowest.reset();
  return Done{};
}

std::optional<std::string> History::paused() const {
  return shared_->current_paused();
}

std::optional<uint8_t> History::lowest_today() const {
  std::lock_guard lock(shared_->state_mutex);
  if (shared_->lowest_day != local_day_start(shared_->clock())) return std::nullopt;
  return shared_->lowest;
}

int64_t History::last_report_at() const {
  std::lock_guard lock(shared_->state_mutex);
  return shared_->last_report_at;
}

}  // namespace orvane
