// When the app samples the machine by itself: the rule of when one is due, and the sampler that
// runs it on the pool, one at a time.

#include "history/background_sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace orvane {
namespace {

using platform::PowerState;

TEST(BackgroundSampleDue, FollowsTheIntervalTheSwitchAndTheBattery) {
  const int64_t now = 1'700'000'000;
  const PowerState mains;
  struct Case {
    const char* what;
    int64_t since_last_report;  // seconds
    int interval_minutes;
    PowerState power;
    bool due;
  };
  const Case cases[] = {
      {"the interval has passed", 5 * 60, 5, mains, true},
      {"a second short of it", 5 * 60 - 1, 5, mains, false},
      {"long past", 24 * 3600, 60, mains, true},
      {"an hour's interval, a quarter of an hour on", 15 * 60, 60, mains, false},
      {"sampling switched off", 24 * 3600, 0, mains, false},
      {"a negative interval is off too", 24 * 3600, -5, mains, false},
      {"a report from the future", -60, 5, mains, false},
      {"on a battery at 19 %", 3600, 5, {true, 19}, false},
      {"on a battery at 20 %", 3600, 5, {true, 20}, true},
      {"on a battery of unknown charge", 3600, 5, {true, std::nullopt}, true},
      {"plugged in with a battery at 5 %", 3600, 5, {false, 5}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(background_sample_due(now, now - c.since_last_report, c.interval_minutes, c.power),
              c.due);
  }
}

TodayOrvane sample_report() {
  TodayOrvane report;
  report.collected_at = "now";
  report.system_score = 77;
  report.memory_health.label = "OK";
  report.processor_health.label = "OK";
  report.application_health.label = "OK";
  report.browser_health.label = "OK";
  return report;
}

// A sampler on a one-thread pool, whose history last heard of a report `last_report_ago` seconds
// ago (and records its rows at that age too). Work on one thread runs in the order submitted, so
// a unit submitted after a tick ends after the tick's.
class Rig {
 public:
  explicit Rig(int64_t last_report_ago = 3600, std::optional<int> sample_seconds = std::nullopt)
      : history_(home_.path() + "/data/orvane", pool_, errors,
                 [last_report_ago] { return seconds_now() - last_report_ago; }),
        sampler_{history_,
                 settings_,
                 pool_,
                 [this] {
                   ++samples;
                   return sample();
                 },
                 [this] { return power; },
                 sample_seconds} {
    std::filesystem::create_directories(home_.path() + "/config/orvane");
  }
  void set_interval(int minutes) {
    std::ofstream(home_.path() + "/config/orvane/settings.json")
        << "{\"sampleMinutes\":" << minutes << "}";
  }
  // Waits until the work the pool holds now is done.
  void settle() {
    std::promise<void> done;
    pool_.submit([] { return WorkResult(std::string()); }, [&](WorkResult) { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  void tick() { sampler_.tick(); }
  void sample_now() { sampler_.sample_now(); }
  unsigned tick_seconds() const { return sampler_.tick_seconds(); }
  void tick_and_settle() {
    sampler_.tick();
    settle();
  }
  size_t rows() {
    auto recorded = history_.rows(24);
    EXPECT_TRUE(recorded) << recorded.error();
    return recorded ? recorded.value().size() : 0;
  }

  std::ostringstream errors;
  std::atomic<int> samples{0};
  // What the next sample does; set only while no sample runs.
  std::function<Result<TodayOrvane>()> sample = [] { return Result<TodayOrvane>(sample_report()); };
  PowerState power;

 private:
  testing::ScratchFolder home_;
  WorkerPool pool_{1};
  History history_;
  SettingsStore settings_{
      {home_.path() + "/config/orvane", home_.path() + "/config/autostart", "/usr/bin/orvane"}};
  BackgroundSampler sampler_;
};

TEST(BackgroundSampler, SamplesWhenDueAndRecordsTheReport) {
  Rig rig;
  rig.tick_and_settle();  // the default interval: five minutes
  EXPECT_EQ(rig.samples.load(), 1);
  EXPECT_EQ(rig.rows(), 1u);
  EXPECT_EQ(rig.errors.str(), "");
}

TEST(BackgroundSampler, LeavesTheMachineAloneWhenOffNotDueOrLowOnBattery) {
  struct Case {
    const char* what;
    int64_t last_report_ago;
    int interval_minutes;
    PowerState power;
    int samples;
  };
  const Case cases[] = {
      {"switched off", 3600, 0, {}, 0},
      {"a report a minute ago", 60, 5, {}, 0},
      {"a report ten minutes ago, sampling every quarter hour", 600, 15, {}, 0},
      {"a report an hour ago, sampling every hour", 3600, 60, {}, 1},
      {"on a battery below a fifth", 3600, 5, {true, 19}, 0},
      {"on a battery at a fifth", 3600, 5, {true, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.last_report_ago);
    rig.set_interval(c.interval_minutes);
    rig.power = c.power;
    rig.tick_and_settle();
    EXPECT_EQ(rig.samples.load(), c.samples);
    EXPECT_EQ(rig.rows(), static_cast<size_t>(c.samples));
  }
}

TEST(BackgroundSampler, TheBenchmarkIntervalReadsOnlyWholeSecondsInRange) {
  struct Case {
    const char* value;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"5", 5},
      {"1", 1},
      {"3600", 3600},
      {"0", std::nullopt},
      {"3601", std::nullopt},
      {"-5", std::nullopt},
      {"5s", std::nullopt},
      {" 5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(sample_seconds_from(c.value), c.seconds);
  }
}

TEST(BackgroundSampler, TheBenchmarkIntervalOverridesTheSettings) {
  struct Case {
    const char* what;
    int64_t last_report_ago;
    int interval_minutes;
    PowerState power;
    int samples;
  };
  // Every 10 s: a tick samples unless a report came within the last 5 s.
  const Case cases[] = {
      {"a report 6 s ago, sampling switched off in the settings", 6, 0, {}, 1},
      {"a report 4 s ago", 4, 5, {}, 0},
      {"on a battery below a fifth", 3600, 5, {true, 19}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.last_report_ago, 10);
    EXPECT_EQ(rig.tick_seconds(), 10u);
    rig.set_interval(c.interval_minutes);
    rig.power = c.power;
    rig.tick_and_settle();
    EXPECT_EQ(rig.samples.load(), c.samples);
  }
  EXPECT_EQ(Rig().tick_seconds(), 60u);
}

TEST(BackgroundSampler, RunsOneSampleAtATime) {
  Rig rig;
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  rig.sample = [&] {
    started.set_value();
    released.wait();
    return Result<TodayOrvane>(sample_report());
  };
  rig.tick();
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Ticks while a sample runs start nothing, neither now nor queued behind it (a sample would
  // still be due after it: the history records at an hour ago).
  rig.tick();
  rig.tick();
  release.set_value();
  rig.settle();
  EXPECT_EQ(rig.samples.load(), 1);
  EXPECT_EQ(rig.rows(), 1u);

  // Once it has ended the next tick samples again.
  rig.sample = [] { return Result<TodayOrvane>(sample_report()); };
  rig.tick_and_settle();
  EXPECT_EQ(rig.samples.load(), 2);
}

TEST(BackgroundSampler, SamplesAtOnceWhenAskedWhateverTheIntervalSays) {
  for (int interval : {0, 5, 60}) {
    SCOPED_TRACE(interval);
    Rig rig(60);  // a report a minute ago: no tick would sample
    rig.set_interval(interval);
    rig.sample_now();
    rig.settle();
    EXPECT_EQ(rig.samples.load(), 1);
    EXPECT_EQ(rig.rows(), 1u);
  }
}

TEST(BackgroundSampler, AnAskWhileASampleRunsMeasuresAgainAfterIt) {
  Rig rig(60);
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  rig.sample = [&] {
    if (rig.samples.load() == 1) {
      started.set_value();
      released.wait();
    }
    return Result<TodayOrvane>(sample_report());
  };
  rig.sample_now();
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Woken from sleep while the first one measures: what it finds may be from before.
  rig.sample_now();
  rig.sample_now();
  release.set_value();
  rig.settle();
  EXPECT_EQ(rig.samples.load(), 2);
}

TEST(BackgroundSampler, AFailedSampleDoesNotStopTheNext) {
  struct Case {
    const char* what;
    std::function<Result<TodayOrvane>()> fails;
  };
  const Case cases[] = {
      {"a sample that fails", [] { return Result<TodayOrvane>(Failure{"No tools."}); }},
      {"a sample that throws",
       []() -> Result<TodayOrvane> { throw std::runtime_error("broken tool output"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.sample = c.fails;
    rig.tick_and_settle();
    EXPECT_EQ(rig.rows(), 0u);
    rig.sample = [] { return Result<TodayOrvane>(sample_report()); };
    rig.tick_and_settle();
    EXPECT_EQ(rig.samples.load(), 2);
    EXPECT_EQ(rig.rows(), 1u);
  }
}

}  // namespace
}  // namespace orvane
