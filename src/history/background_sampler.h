#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "history/history.h"
#include "history/settings_store.h"
#include "platform/power.h"
#include "util/worker_pool.h"

namespace orvane {

// Samples the machine now and then while the app runs, so the day's story has rows when nobody
// looks: at the interval the settings give (5 minutes unless changed), counted from the last
// report of any kind, and never on a battery below 20 %. The sample runs on the pool.
class BackgroundSampler {
 public:
  using Sample = std::function<Result<TodayOrvane>()>;
  using ReadPower = std::function<platform::PowerState()>;

  BackgroundSampler(
      History& history, SettingsStore& settings, WorkerPool& pool, Sample sample,
      ReadPower read_power = [] { return platform::read_power_state(); });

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
    std::atomic<bool> running{false};
    std::atomic<bool> forced{false};
  };
  void start();
  std::shared_ptr<Shared> shared_;
  WorkerPool& pool_;
};

}  // namespace orvane
