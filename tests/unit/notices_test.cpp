/*
 * Checks which notices are raised and how they are delivered. NoticePolicy::consider takes a
 * NoticeSample, the Settings and whether the window is focused, and returns the notices due now,
 * keeping streak and timing state across calls. NoticeCenter is fed the same samples for a
 * NoticeDesk and an error stream. RecordingDesk either accepts each notice at once or holds every
 * callback until answer_refusals fails them.
 */
#include "notices/notices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "test_support.h"

namespace orvane {
namespace {

// With refusal unset, each deliver succeeds synchronously. Otherwise nothing is recorded and the
// callbacks wait, so a test can look at the error stream before any answer arrives.
class RecordingDesk : public NoticeDesk {
 public:
  bool focused = false;
  // When set, every delivery is held and later failed with this text.
  std::optional<std::string> refusal;
  std::vector<Notice> delivered;
  bool window_focused() override { return focused; }
  // Answers at once, as a service that takes every notice does.
  void deliver(const Notice& notice, DeliveryDone done) override {
    if (refusal) {
      unanswered.push_back(std::move(done));
      return;
    }
    delivered.push_back(notice);
    done(Done{});
  }
  // The refusals come later, as the bus's answers do.
  void answer_refusals() {
    // std::exchange empties the list before any callback runs, so a delivery started from inside a
    // callback lands in a fresh list; refusal must be set here because it is dereferenced.
    for (auto& done : std::exchange(unanswered, {})) done(Failure{*refusal});
  }
  std::vector<DeliveryDone> unanswered;
};

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// The defaults describe a quiet moment: 200 focus minutes, outside the working day, and 400 of
// 1000 GiB free.
NoticeSample sample(int64_t at, HealthState health, uint32_t focus = 200, bool working = false,
                    std::optional<platform::VolumeSpace> space = platform::VolumeSpace{
                        400 * kGiB, 1000 * kGiB}) {
  // The braced list puts space before working, the reverse of the parameter order.
  return {at, health, focus, space, working};
}

std::vector<NoticeKind> kinds(const std::vector<Notice>& notices) {
  std::vector<NoticeKind> out;
  for (const Notice& notice : notices) out.push_back(notice.kind);
  return out;
}

TEST(NoticePolicy, CriticalNeedsTwoSamplesInARowAndThenWaitsAnHour) {
  RecordingDesk desk;
  std::ostringstream errors;
  NoticeCenter center(desk, errors);
  const Settings settings;
  const auto C = HealthState::critical;
  // critical, healthy, critical, critical (notice), critical, ..., an hour later (notice again)
  for (auto [at, state] : std::vector<std::pair<int64_t, HealthState>>{{0, C},
                                                                       {300, HealthState::healthy},
                                                                       {600, C},
                                                                       {900, C},
                                                                       {1200, C},
                                                                       {4400, C},
                                                                       {4500, C}}) {
    // The first notice comes at 900, the second critical in a row. 4400 is 3500 s after it, still
    // inside the hour, and 4500 is exactly 3600 s after, so it notifies again.
    center.consider(sample(at, state), settings);
  }
  ASSERT_EQ(kinds(desk.delivered),
            (std::vector<NoticeKind>{NoticeKind::kCritical, NoticeKind::kCritical}));
  EXPECT_EQ(desk.delivered[0].title, "Care is needed soon.");
  EXPECT_EQ(errors.str(), "");
}

// The third sample notifies at once, so the two withheld samples still counted toward the streak
// and did not start the hour's wait.
TEST(NoticePolicy, AFocusedWindowWithholdsNoticesWithoutUsingUpTheHour) {
  NoticePolicy policy;
  const Settings settings;
  EXPECT_TRUE(policy.consider(sample(0, HealthState::critical), settings, true).empty());
  EXPECT_TRUE(policy.consider(sample(60, HealthState::critical), settings, true).empty());
  EXPECT_EQ(kinds(policy.consider(sample(120, HealthState::critical), settings, false)),
            std::vector<NoticeKind>{NoticeKind::kCritical});
}

// 9 of 500 GiB is under 10 GiB and 90 of 1000 is 9 %, while exactly 10 % or no space figure stays
// quiet. Focus fires at 29 minutes but not at 30, and only in the working day.
TEST(NoticePolicy, LowSpaceAndShortFocusByTheirThresholds) {
  struct Case {
    NoticeSample sample;
    std::vector<NoticeKind> expected;
  };
  const auto H = HealthState::healthy;
  for (const Case& c : {
           Case{sample(0, H, 200, true, platform::VolumeSpace{9 * kGiB, 500 * kGiB}),
                {NoticeKind::kLowSpace}},  // under 10 GB
           Case{sample(0, H, 200, true, platform::VolumeSpace{90 * kGiB, 1000 * kGiB}),
                {NoticeKind::kLowSpace}},  // under 10 %
           Case{sample(0, H, 200, true, platform::VolumeSpace{100 * kGiB, 1000 * kGiB}), {}},
           Case{sample(0, H, 200, true, std::nullopt), {}},
           Case{sample(0, H, 29, true), {NoticeKind::kFocus}}, Case{sample(0, H, 30, true), {}},
           Case{sample(0, H, 10, false), {}},  // outside the working day
       }) {
    NoticePolicy policy;
    EXPECT_EQ(kinds(policy.consider(c.sample, Settings{}, false)), c.expected)
        << c.sample.flow_remaining_minutes;
  }
  NoticePolicy policy;
  // Low space fires even outside the working day, and 5 of 100 GiB is shown as 5.0 GB and 5%.
  const auto low = policy.consider(
      sample(0, H, 200, false, platform::VolumeSpace{5 * kGiB, 100 * kGiB}), Settings{}, false);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].body,
            "Only 5.0 GB (5%) is free on your data volume. Open Today to see what can go.");
}

// The first call only primes the streak. The second would otherwise raise both a critical and a
// focus notice.
TEST(NoticePolicy, AKindSwitchedOffStaysQuiet) {
  Settings settings;
  settings.notify_critical = false;
  settings.notify_focus = false;
  NoticePolicy policy;
  (void)policy.consider(sample(0, HealthState::critical, 10, true), settings, false);
  EXPECT_TRUE(
      policy.consider(sample(60, HealthState::critical, 10, true), settings, false).empty());
}

TEST(NoticeCenter, AMissingServiceIsSaidOnceAndNothingElseHappens) {
  RecordingDesk desk;
  desk.refusal = "Orvane cannot show notifications, because no notification service answered.";
  std::ostringstream errors;
  NoticeCenter center(desk, errors);
  for (int64_t at : {0, 60, 7200, 7260}) {
    center.consider(sample(at, HealthState::critical), Settings{});
    if (at == 60) {
      EXPECT_EQ(errors.str(), "") << "said before the service answered";
      // Answering here makes the samples at 7200 and 7260 run after a refusal has already been
      // reported.
      desk.answer_refusals();
    }
  }
  desk.answer_refusals();
  EXPECT_EQ(errors.str(), *desk.refusal + "\n");
}

TEST(WorkingDay, WeekdaysFromNineToFiveLocalTime) {
  // The member sets TZ before the constructor body runs, so tzset there makes local time read UTC.
  struct UtcZone {
    testing::ScopedEnv zone{"TZ", "UTC"};
    UtcZone() { tzset(); }
    ~UtcZone() { tzset(); }
  };
  UtcZone utc;
  // 2023-11-14 was a Tuesday; 2023-11-18 a Saturday.
  EXPECT_TRUE(in_working_day(1'699'952'400));   // Tue 09:00
  EXPECT_FALSE(in_working_day(1'699'952'399));  // Tue 08:59:59
  // This is 28800 s after 09:00, so 17:00 itself is outside the working day; the Saturday case is
  // 345600 s, four days, after the Tuesday one.
  EXPECT_FALSE(in_working_day(1'699'981'200));  // Tue 17:00
  EXPECT_FALSE(in_working_day(1'700'298'000));  // Sat 09:00
}

}  // namespace
}  // namespace orvane
