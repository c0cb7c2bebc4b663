#pragma once

// The newest Today report the app measured, for a page or in the background, as the JSON the page
// reads. A window started later draws it at once, with its measurement time, and measures again
// behind it, so it shows the Today view without waiting for a fresh measurement.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

class LastReport {
 public:
  // Keeps the report measured at `measured_at` unless a newer one is kept. Any thread.
  void keep(int64_t measured_at, std::string json);
  // The kept report's JSON; "null" before any. Any thread.
  std::string json() const;

 private:
  mutable std::mutex mutex_;
  std::optional<int64_t> measured_at_;
  std::string json_ = "null";
};

}  // namespace orvane
