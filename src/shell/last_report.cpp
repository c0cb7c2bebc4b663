#include "shell/last_report.h"

namespace orvane {

void LastReport::keep(int64_t measured_at, std::string json) {
  std::lock_guard lock(mutex_);
  // Reports measured on the pool may finish out of order: the newer measurement stands.
  if (measured_at_ && *measured_at_ > measured_at) return;
  measured_at_ = measured_at;
  json_ = std::move(json);
}

std::string LastReport::json() const {
  std::lock_guard lock(mutex_);
  return json_;
}

}  // namespace orvane
