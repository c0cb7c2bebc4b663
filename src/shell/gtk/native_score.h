#pragma once

// The app measures the machine by itself, so the status item has a score without a window: once
// at start, whenever the sampler's interval has passed, and at once when asked (after resume).
// The measuring runs on the worker pool; the score reaches the status item on the main loop
// through the history's report observer (see notifications.h).

#include "history/background_sampler.h"

namespace orvane::gtk {

// How often the sampler is asked whether a sample is due; it decides. Short, so the score is never
// much older than the interval.
inline constexpr unsigned kSamplerTickSeconds = 5;

class NativeScore {
 public:
  // `sampler` must outlive this object. Starts the first sample and the timer.
  explicit NativeScore(BackgroundSampler& sampler);
  ~NativeScore();
  NativeScore(const NativeScore&) = delete;
  NativeScore& operator=(const NativeScore&) = delete;

  void sample_now() { sampler_.sample_now(); }

 private:
  BackgroundSampler& sampler_;
  unsigned timer_ = 0;
};

}  // namespace orvane::gtk
