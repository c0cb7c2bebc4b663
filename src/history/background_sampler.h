#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "history/history.h"
#include "platform/power.h"
#include "preferences/settings_store.h"
#include "util/worker_pool.h"

namespace orvane {

// The environment setting that shortens the sampling interval for benchmarks (a day's samples in
// minutes): a whole number of seconds, 1 to 3600. Unset or anything else leaves the settings'
// interval in charge.
inline constexpr const char* kSampleSecondsVariable = "ORVANE_SAMPLE_SECONDS";
std::optional<int> sample_seconds_from(const char* value);

// Samples the machine now and then while the app runs, so the day's story has rows when nobody
// looks: at the interval the settings give (5 minutes unless changed), counted from the last
// report of any kind, and never on a battery below 20 %. The sample runs on the pool.
//
// With ORVANE_SAMPLE_SECONDS set, every tick samples instead (ticks come that many seconds apart),
// unless a report arrived within the last half interval: a tick lands a little less than one
// interval after the previous sample was recorded, since recording follows the tools' run.
class BackgroundSampler {
 public:
  using Sample = std::function<Result<TodayOrvane>()>;
  using ReadPower = std::function<platform::PowerState()>;

  BackgroundSampler(
      History& history, SettingsStore& settings, WorkerPool& pool, Sample sample,
      ReadPower read_power = [] { return platform::read_power_state(); },
      std::optional<int> sample_seconds = sample_seconds_from(std::getenv(kSampleSecondsVariable)));

  // How many seconds apart to call tick().
  unsigned tick_seconds() const;

  // Call every few seconds, from any one thread. Starts a sample on the pool when one is due and
  // none is running.
  void tick();
  // Starts a sample on the pool whatever the interval says (at start, after resume). One asked
  // for while another runs follows it, so it never reports what was measured before the ask.
  void sample_now();

 private:
  struct Shared {
    History& history;
    SettingsStore& settings;
    Sample sample;
    ReadPower read_power;
    std::optional<int> sample_seconds;
    std::atomic<bool> running{false};
    std::atomic<bool> forced{false};
  };
  void start();
  std::shared_ptr<Shared> shared_;
  WorkerPool& pool_;
};

}  // namespace orvane
