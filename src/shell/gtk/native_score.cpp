/*
 * Starts the sampler's first sample, then a low-priority timer that calls its tick until
 * destruction removes the source.
 */
#include "shell/gtk/native_score.h"

#include <glib.h>

#include <algorithm>

namespace orvane::gtk {

NativeScore::NativeScore(BackgroundSampler& sampler) : sampler_(sampler) {
  sampler_.sample_now();
  // The period is the shorter interval: a 3-second sampler tick gives min(5, 3) = 3 seconds.
  timer_ = g_timeout_add_seconds_full(
      G_PRIORITY_LOW, std::min(kSamplerTickSeconds, sampler_.tick_seconds()),
      +[](gpointer data) -> gboolean {
        static_cast<BackgroundSampler*>(data)->tick();
        return G_SOURCE_CONTINUE;
      },
      &sampler_, nullptr);
}

NativeScore::~NativeScore() {
  if (timer_ != 0) g_source_remove(timer_);
}

}  // namespace orvane::gtk
