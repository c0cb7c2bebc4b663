/*
 * Decides which notices to show from successive report samples and passes them to a desktop.
 * NoticePolicy::consider counts consecutive critical samples and remembers when each kind was last
 * sent. It builds the list of due notices, drops all of them while the window has the focus, and
 * otherwise drops any kind still in its quiet hour. NoticeCenter hands the policy's result to its
 * desk and writes each new delivery failure once to its error stream.
 */
#include "notices/notices.h"

#include <cstdio>
#include <ctime>

namespace orvane {
namespace {

// The three NoticeKind values map to slots 0 to 2 of last_sent_.
size_t index_of(NoticeKind kind) {
  return static_cast<size_t>(kind);
}

// A zero total means there is no usable reading, so no notice. Otherwise space is low below 10 GB
// or below 10 %. For example, with 40 GB free of 500 GB, 4000 < 5000, so it is low.
bool low_on_space(const platform::VolumeSpace& space) {
  if (space.total_bytes == 0) return false;
  return space.free_bytes < kLowSpaceBytes ||
         space.free_bytes * 100.0 < static_cast<double>(space.total_bytes) * kLowSpacePercent;
}

// Uses binary gigabytes, with one decimal below 10 and none above. For example, 5,905,580,032
// bytes gives "5.5 GB".
std::string gigabytes(uint64_t bytes) {
  const double value = static_cast<double>(bytes) / (1024.0 * 1024 * 1024);
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f GB" : "%.0f GB", value);
  return text;
}

Notice critical_notice() {
  return {NoticeKind::kCritical, "Care is needed soon.",
          "Your computer has needed immediate attention for two checks in a row. Open Today to "
          "see what helps."};
}

// The percent is truncated. The function is reached only after low_on_space, which rules out a
// zero total.
Notice low_space_notice(const platform::VolumeSpace& space) {
  const int percent = static_cast<int>(static_cast<double>(space.free_bytes) * 100.0 /
                                       static_cast<double>(space.total_bytes));
  return {NoticeKind::kLowSpace, "Storage is almost full.",
          "Only " + gigabytes(space.free_bytes) + " (" + std::to_string(percent) +
              "%) is free on your data volume. Open Today to see what can go."};
}

Notice focus_notice(uint32_t minutes) {
  return {NoticeKind::kFocus, "Focus time is running short.",
          "About " + std::to_string(minutes) +
              " minutes of focused work are left before things slow down. Open Today to see what "
              "helps."};
}

}  // namespace

// A failed conversion counts as outside the day. Days 1 to 5 are Monday to Friday, and hours 9 to
// 16 mean the day ends at 17:00.
bool in_working_day(int64_t at) {
  const std::time_t time = static_cast<std::time_t>(at);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return false;
  const bool weekday = local.tm_wday >= 1 && local.tm_wday <= 5;
  return weekday && local.tm_hour >= 9 && local.tm_hour < 17;
}

// A sample stamped before the last send, for example after the clock went back, is not quiet.
bool NoticePolicy::quiet(NoticeKind kind, int64_t at) const {
  const auto& last = last_sent_[index_of(kind)];
  return last && at - *last < kNoticeQuietSeconds && at >= *last;
}

std::vector<Notice> NoticePolicy::consider(const NoticeSample& sample, const Settings& settings,
                                           bool window_focused) {
  // Any non-critical sample resets the streak. The count advances even when the setting is off or
  // the window has the focus.
  critical_streak_ = sample.health == HealthState::critical ? critical_streak_ + 1 : 0;
  std::vector<Notice> due;
  if (settings.notify_critical && critical_streak_ >= 2) due.push_back(critical_notice());
  if (settings.notify_low_space && sample.data_volume && low_on_space(*sample.data_volume)) {
    due.push_back(low_space_notice(*sample.data_volume));
  }
  if (settings.notify_focus && sample.working_day &&
      sample.flow_remaining_minutes < kFocusNoticeMinutes) {
    due.push_back(focus_notice(sample.flow_remaining_minutes));
  }
  // The user is looking at Orvane already: nothing to tap them for.
  if (window_focused) return {};
  // Only returned notices set last_sent_, so a withheld notice never starts a quiet hour.
  std::vector<Notice> sent;
  for (Notice& notice : due) {
    if (quiet(notice.kind, sample.at)) continue;
    last_sent_[index_of(notice.kind)] = sample.at;
    sent.push_back(std::move(notice));
  }
  return sent;
}

void NoticeCenter::consider(const NoticeSample& sample, const Settings& settings) {
  for (const Notice& notice : policy_.consider(sample, settings, desk_.window_focused())) {
    desk_.deliver(notice, [this](const Status& status) { delivered(status); });
  }
}

// Nothing is written on success or on a repeat of the last error. Errors that alternate are each
// written every time they change.
void NoticeCenter::delivered(const Status& status) {
  if (status || status.error() == last_failure_) return;
  errors_ << status.error() << "\n" << std::flush;
  last_failure_ = status.error();
}

}  // namespace orvane
