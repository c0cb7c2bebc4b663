#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/today_orvane.h"

namespace orvane {

// One Today report as the history keeps it: the figures a trend needs, a few dozen bytes each.
struct HistoryRow {
  int64_t at = 0;  // seconds since 1970
  uint8_t system_score = 0;
  std::string health_state;  // "healthy", "attention" or "critical"
  // The four domains of the Today view, each "ok" or "care".
  std::string applications;
  std::string memory;
  std::string processor;
  std::string browser;
  std::optional<int> memory_percent;  // used, 0 to 100
  std::optional<int> processor_percent;
  std::optional<int> storage_percent;
  uint32_t flow_remaining_minutes = 0;
  std::string top_application;  // may be empty
  bool operator==(const HistoryRow&) const = default;
};

// The row for `report`; its time is the report's own, or `now` when the report does not know it.
HistoryRow history_row_from(const TodayOrvane& report, int64_t now);
// When the report was measured, in seconds since 1970; `fallback` when the report does not know.
int64_t report_measured_at(const TodayOrvane& report, int64_t fallback);

// "ok" when a domain is fine (OK or Healthy), otherwise "care".
std::string domain_state(const DomainHealth& health);

}  // namespace orvane
