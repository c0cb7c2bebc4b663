#include "history/history.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <future>
#include <mutex>
#include <utility>

#include "history/history_file.h"
#include "history/history_store.h"
#include "platform/file_lock.h"
#include "platform/folder_files.h"
#include "platform/volume.h"

namespace orvane {

struct History::Shared {
  std::optional<std::string> folder;
  std::ostream& errors;
  Clock clock;

  // Held for every use of the file, which may wait on another writer for a few seconds.
  std::mutex file_mutex;
  std::unique_ptr<HistoryStore> store;
  // Which file the store has open, and the store's count of changes made by other connections
  // when the day's lowest score was last read from it.
  std::optional<FileIdentity> identity;
  std::optional<int64_t> seen_version;
  // The kind of the latest failure to use the file.
  HistoryFault fault = HistoryFault::kNone;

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

  Failure pause_with(const std::string& sentence, HistoryFault kind) {
    fault = kind;
    pause(sentence);
    return Failure{sentence};
  }

  // A failure met before the file is reached: said by its kind.
  Failure pause_with(HistoryFault kind) { return pause_with(history_fault_sentence(kind), kind); }

  void resume() {
    std::lock_guard lock(state_mutex);
    paused.reset();
    last_said.clear();
  }

  std::string file_path() const { return *folder + "/" + kHistoryFileName; }

  // One use of the file: its folder, and the lock that keeps every other Orvane process out of
  // the file meanwhile (so a reset never races an append).
  struct Use {
    UniqueFd folder;
    FileLock lock;
  };

  // With file_mutex held: the folder and the history lock, or the paused sentence.
  Result<Use> begin_use() {
    if (!folder) return pause_with(HistoryFault::kNoHome);
    int error = 0;
    auto made = open_folder_creating(*folder, true, &error);
    if (!made) return pause_with(history_errno_fault(error));
    auto lock = FileLock::acquire(made.value(), kHistoryLockName, kLockWait,
                                  history_fault_sentence(HistoryFault::kBusy), &error);
    if (!lock) {
      return pause_with(error == EWOULDBLOCK ? HistoryFault::kBusy : history_errno_fault(error));
    }
    return Use{std::move(made).value(), std::move(lock).value()};
  }

  // With a use begun: the store, opened again when the name now stands for another file (another
  // Orvane replaced it); null, and paused, when it cannot be used.
  HistoryStore* store_locked(const Use& use) {
    if (store && file_identity(use.folder, kHistoryFileName) != identity) store.reset();
    if (!store && !open_locked(use)) return nullptr;
    // Another process may have emptied or reset the file: the day's lowest score is read again.
    auto version = store->data_version();
    if (!version) {
      failed_locked(version.error());
      return nullptr;
    }
    if (version.value() != seen_version) {
      seen_version = version.value();
      if (!refresh_lowest_locked()) return nullptr;
    }
    // A wait for another holder that ran out says nothing once the file is ours again.
    if (fault == HistoryFault::kBusy) {
      fault = HistoryFault::kNone;
      resume();
    }
    return store.get();
  }

  // One read of the file under both locks: the query's answer, or the paused sentence (a failed
  // query pauses history, as every use does).
  template <class Query>
  auto read(Query query) -> decltype(query(std::declval<HistoryStore&>())) {
    std::lock_guard file(file_mutex);
    auto use = begin_use();
    if (!use) return Failure{use.error()};
    HistoryStore* opened = store_locked(use.value());
    if (opened == nullptr) return Failure{*current_paused()};
    if (auto now_paused = current_paused()) return Failure{*now_paused};
    auto answer = query(*opened);
    if (!answer) failed_locked(answer.error());
    return answer;
  }

  bool open_locked(const Use& use) {
    HistoryFault kind = HistoryFault::kNone;
    auto opened = HistoryStore::open(file_path(), &kind);
    if (!opened) {
      pause_with(opened.error(), kind);
      return false;
    }
    store = std::move(opened).value();
    identity = file_identity(use.folder, kHistoryFileName);
    seen_version.reset();
    fault = HistoryFault::kNone;
    resume();
    return true;
  }

  // A failed use of the open store: pause, and drop a damaged store so the next use opens (and
  // checks) the file afresh.
  void failed_locked(const std::string& sentence) {
    fault = store->fault();
    pause(sentence);
    if (fault == HistoryFault::kDamaged) store.reset();
  }

  bool refresh_lowest_locked() {
    const int64_t day = local_day_start(clock());
    auto lowest_now = store->lowest_since(day);
    if (!lowest_now) {
      failed_locked(lowest_now.error());
      return false;
    }
    std::lock_guard lock(state_mutex);
    lowest_day = day;
    lowest = lowest_now.value();
    return true;
  }

  // With file_mutex held.
  Status append_locked(const HistoryRow& row) {
    auto use = begin_use();
    if (!use) return Failure{use.error()};
    HistoryStore* opened = store_locked(use.value());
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

  // With file_mutex held: empties the file, or, when it cannot be emptied for any reason but
  // another holder, keeps a copy of it and starts a new one.
  Status clear_locked() {
    auto use = begin_use();
    if (!use) return Failure{use.error()};
    std::string why;
    if (HistoryStore* opened = store_locked(use.value())) {
      auto cleared = opened->clear();
      if (cleared) return cleared_locked();
      failed_locked(cleared.error());
      why = cleared.error();
    } else {
      why = *current_paused();
    }
    if (fault == HistoryFault::kBusy) return Failure{why};
    return start_afresh_locked(use.value());
  }

  Status start_afresh_locked(const Use& use) {
    // Closing sets nothing in motion by name, so the copy is of the file as it was found.
    store.reset();
    const bool kept = keep_damaged_copy(use.folder, kHistoryFileName).ok();
    // In place first: other processes keep their connections and simply see an empty file.
    if (kept && HistoryStore::reset(file_path()) && open_locked(use)) return cleared_locked();
    // Otherwise a new file takes its place; the others notice the new file on their next use.
    auto moved = kept ? remove_with_companions(use.folder, kHistoryFileName)
                      : set_damaged_aside(use.folder, kHistoryFileName);
    // The step's sentence names its cause (history_file_failure); nothing decides by the kind.
    if (!moved) return pause_with(moved.error(), HistoryFault::kOther);
    if (!open_locked(use)) return Failure{*current_paused()};
    return cleared_locked();
  }

  Status cleared_locked() {
    resume();
    // What other connections did before the clear no longer matters to the lowest score.
    if (auto version = store->data_version(); version) seen_version = version.value();
    std::lock_guard lock(state_mutex);
    lowest_day = local_day_start(clock());
    lowest.reset();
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
  return background_sample_due_after(now, last_report_at, int64_t{interval_minutes} * 60, power);
}

bool background_sample_due_after(int64_t now, int64_t last_report_at, int64_t interval_seconds,
                                 const platform::PowerState& power) {
  if (interval_seconds < 0) return false;
  if (power.on_battery && power.battery_percent && *power.battery_percent < kBatteryFloorPercent) {
    return false;
  }
  return now - last_report_at >= interval_seconds;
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
        auto use = shared->begin_use();
        if (!use) return std::string();
        HistoryStore* store = shared->store_locked(use.value());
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
  return shared_->read([&](HistoryStore& store) {
    return store.rows_since(shared_->clock() - int64_t{hours} * 3600);
  });
}

Result<std::vector<HistoryBucket>> History::buckets(int hours, int64_t bucket_seconds) {
  const int64_t range = int64_t{hours} * 3600;
  return shared_->read([&](HistoryStore& store) {
    return store.buckets_since(shared_->clock() - range,
                               history_bucket_seconds(range, bucket_seconds));
  });
}

Status History::clear() {
  std::lock_guard file(shared_->file_mutex);
  return shared_->clear_locked();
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
