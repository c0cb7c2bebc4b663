#include "history/background_sampler.h"

namespace orvane {
namespace {

// Without the benchmark setting the settings' interval is whole minutes.
constexpr unsigned kTickSeconds = 60;

}  // namespace

std::optional<int> sample_seconds_from(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  int seconds = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || seconds > 3600) return std::nullopt;
    seconds = seconds * 10 + (*c - '0');
  }
  if (seconds < 1 || seconds > 3600) return std::nullopt;
  return seconds;
}

BackgroundSampler::BackgroundSampler(History& history, SettingsStore& settings, WorkerPool& pool,
                                     Sample sample, ReadPower read_power,
                                     std::optional<int> sample_seconds)
    : shared_(std::make_shared<Shared>(history, settings, std::move(sample), std::move(read_power),
                                       sample_seconds)),
      pool_(pool) {}

unsigned BackgroundSampler::tick_seconds() const {
  return shared_->sample_seconds ? static_cast<unsigned>(*shared_->sample_seconds) : kTickSeconds;
}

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
            const int64_t now = seconds_now();
            const bool due =
                forced || (shared->sample_seconds
                               ? background_sample_due_after(now, shared->history.last_report_at(),
                                                             *shared->sample_seconds / 2,
                                                             shared->read_power())
                               : background_sample_due(now, shared->history.last_report_at(),
                                                       shared->settings.load().sample_minutes,
                                                       shared->read_power()));
            if (due) {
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
