/*
 * Turns a Today report into the compact row the history stores: its time, score and health, each
 * domain as "ok" or "care", shares held to 0..100, and the name of the first top application.
 */
#include "history/history_row.h"

#include <algorithm>

namespace orvane {
namespace {

// A share as the history keeps it: 0 to 100, nothing for one the report could not give.
std::optional<int> stored_percent(const std::optional<int>& percent) {
  // A negative share means the report could not give it and is stored as none; a share above 100
  // is held to 100, so -1 becomes none and 130 becomes 100.
  if (!percent || *percent < 0) return std::nullopt;
  return std::min(*percent, 100);
}

}  // namespace

int64_t report_measured_at(const TodayOrvane& report, int64_t fallback) {
  // A missing, zero or negative time falls back, so a report with measured_at 0 is stored at
  // `fallback`.
  return report.measured_at && *report.measured_at > 0 ? *report.measured_at : fallback;
}

std::string domain_state(const DomainHealth& health) {
  return needs_care(health.status) ? "care" : "ok";
}

HistoryRow history_row_from(const TodayOrvane& report, int64_t now) {
  HistoryRow row;
  row.at = report_measured_at(report, now);
  row.system_score = report.system_score;
  row.health_state = to_string(report.health_state);
  row.applications = domain_state(report.application_health);
  row.memory = domain_state(report.memory_health);
  row.processor = domain_state(report.processor_health);
  row.browser = domain_state(report.browser_health);
  row.memory_percent = stored_percent(report.memory_health.percent);
  row.processor_percent = stored_percent(report.processor_health.percent);
  row.storage_percent = stored_percent(report.storage_health.percent);
  row.flow_remaining_minutes = report.flow_remaining_minutes;
  // top_application stays empty when the report lists no applications.
  if (!report.top_applications.empty()) row.top_application = report.top_applications.front().name;
  return row;
}

}  // namespace orvane
