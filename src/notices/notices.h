#pragma once

// When Orvane taps the user on the shoulder. The decision is made here, from the reports as they
// come; the desktop only delivers (and says whether the window has the focus).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "models/today_orvane.h"
#include "platform/volume.h"
#include "preferences/settings.h"
#include "util/result.h"

namespace orvane {

enum class NoticeKind { kCritical, kLowSpace, kFocus };

struct Notice {
  NoticeKind kind = NoticeKind::kCritical;
  std::string title;
  std::string body;
  bool operator==(const Notice&) const = default;
};

// What one report says, with what the notices need beside it.
struct NoticeSample {
  int64_t at = 0;  // seconds since 1970
  HealthState health = HealthState::healthy;
  uint32_t flow_remaining_minutes = 0;
  std::optional<platform::VolumeSpace> data_volume;
  bool working_day = false;
};

// Whether `at` falls in the working day, local time: Monday to Friday, 9:00 to 17:00.
bool in_working_day(int64_t at);

inline constexpr int64_t kNoticeQuietSeconds = 60 * 60;
inline constexpr uint32_t kFocusNoticeMinutes = 30;
inline constexpr uint64_t kLowSpaceBytes = 10ull * 1024 * 1024 * 1024;
inline constexpr int kLowSpacePercent = 10;

// Critical for two samples in a row; free space under 10 % or 10 GB; focus under 30 minutes in
// the working day. At most one notice of a kind an hour, none while the window has the focus
// (a withheld notice does not count as sent), none of a kind the user switched off.
class NoticePolicy {
 public:
  std::vector<Notice> consider(const NoticeSample& sample, const Settings& settings,
                               bool window_focused);

 private:
  bool quiet(NoticeKind kind, int64_t at) const;
  int critical_streak_ = 0;
  std::array<std::optional<int64_t>, 3> last_sent_{};
};

// Whether one notice was shown: done, or the sentence saying why not.
using DeliveryDone = std::function<void(const Status&)>;

// The desktop's side: whether the window is focused, and showing one notice.
class NoticeDesk {
 public:
  virtual ~NoticeDesk() = default;
  virtual bool window_focused() = 0;
  // Hands `notice` to the notification service without waiting for it; `done` runs later on the
  // same thread (or at once), with a sentence when no service took it. Never runs after the
  // desk is gone.
  virtual void deliver(const Notice& notice, DeliveryDone done) = 0;
};

// The policy and a desk together. A delivery that fails is said once on `errors`, in its own
// sentence, and the app goes on. Call from one thread (the desktop's main thread); the center
// must outlive its desk's pending deliveries, so it is destroyed after the desk.
class NoticeCenter {
 public:
  NoticeCenter(NoticeDesk& desk, std::ostream& errors) : desk_(desk), errors_(errors) {}
  void consider(const NoticeSample& sample, const Settings& settings);

 private:
  void delivered(const Status& status);

  NoticeDesk& desk_;
  std::ostream& errors_;
  NoticePolicy policy_;
  std::string last_failure_;
};

}  // namespace orvane
