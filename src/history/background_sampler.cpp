#include "history/background_sampler.h"

namespace orvane {

BackgroundSampler::BackgroundSampler(History& history, SettingsStore& settings, WorkerPool& pool,
                                     Sample sample, ReadPower read_power)
    : shared_(
          std::make_shared<Shared>(history, settings, std::move(sample), std::move(read_power))),
      pool_(pool) {}

void BackgroundSampler::tick() {
  start();
}

void BackgroundSampler::sample_now() {
  shared_->forced = true;
  start();
}

void BackgroundSampler::start() {
  if (shared_->running.exchange(true)) return;
  pool_.submit(
      [shared = shared_]() -> WorkResult {
        for (;;) {
          {
            // Cleared however the sample ends, so one failure never stops the next.
            struct ClearsRunning {
              std::atomic<bool>& running;
              ~ClearsRunning() { running = false; }
            } clears_running{shared->running};
            const bool forced = shared->forced.exchange(false);
            // The settings and the power supply are read here, off the caller's thread.
            const int interval = shared->settings.load().sample_minutes;
            if (forced || background_sample_due(seconds_now(), shared->history.last_report_at(),
                                                interval, shared->read_power())) {
              auto report = shared->sample();
              if (report) (void)shared->history.record_and_wait(report.value());
            }
          }
          // A sample asked for while this one ran measures again, unless another run took it.
          if (!shared->forced || shared->running.exchange(true)) break;
        }
        return std::string();
      },
      [](WorkResult) {});
}

}  // namespace orvane
