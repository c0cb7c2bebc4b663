/*
 * Records scan and check progress under one mutex, counting how many of each are running so that
 * overlapping starts and ends balance out. to_json reports a section only while its count is above
 * zero. The stop flag is atomic so that a scan can poll it without taking the mutex.
 */
#include "shell/work_progress.h"

#include "util/json_writer.h"

namespace orvane {

void WorkProgress::scan_started() {
  std::lock_guard lock(mutex_);
  // Clearing only when no scan runs keeps a stop that was asked of a running scan in force when a
  // second one starts.
  if (scans_running_ == 0) stop_.store(false);
  ++scans_running_;
  entries_ = 0;
  root_.clear();
}

void WorkProgress::scan_walked(uint64_t entries, std::string_view root) {
  std::lock_guard lock(mutex_);
  entries_ = entries;
  root_.assign(root);
}

void WorkProgress::scan_ended() {
  std::lock_guard lock(mutex_);
  if (scans_running_ > 0) --scans_running_;
  // Entries and root stay as they are until the last running scan ends.
  if (scans_running_ == 0) {
    entries_ = 0;
    root_.clear();
  }
}

Status WorkProgress::stop_scan() {
  std::lock_guard lock(mutex_);
  if (scans_running_ == 0) return Failure{std::string(kNoScanRunning)};
  stop_.store(true);
  return Done{};
}

void WorkProgress::check_started() {
  std::lock_guard lock(mutex_);
  ++checks_running_;
  sample_ = 0;
}

void WorkProgress::check_sample(int sample) {
  std::lock_guard lock(mutex_);
  sample_ = sample;
}

void WorkProgress::check_ended() {
  std::lock_guard lock(mutex_);
  if (checks_running_ > 0) --checks_running_;
  if (checks_running_ == 0) sample_ = 0;
}

std::string WorkProgress::to_json() const {
  std::lock_guard lock(mutex_);
  JsonWriter json;
  json.begin_object().key("scan");
  if (scans_running_ > 0) {
    json.begin_object().key("entries").value(entries_).key("root").value(root_).end_object();
  } else {
    json.null();
  }
  json.key("check");
  // A check that has started but not yet reported a sample reads as null.
  if (checks_running_ > 0 && sample_ > 0) {
    json.begin_object().key("sample").value(sample_).key("samples").value(3).end_object();
  } else {
    json.null();
  }
  json.end_object();
  return json.take();
}

WorkProgress& work_progress() {
  static WorkProgress progress;
  return progress;
}

}  // namespace orvane
