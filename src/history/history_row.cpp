#include "history/history_row.h"

#include <charconv>

#include "util/text.h"

namespace orvane {
namespace {

// "63%" as 63; nothing for an empty or unreadable text.
std::optional<int> percent_of(std::string_view text) {
  text = trim(text);
  if (!text.ends_with('%')) return std::nullopt;
  text.remove_suffix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return std::min(value, 100);
}

int64_t seconds_of(std::string_view collected_at, int64_t fallback) {
  constexpr std::string_view kPrefix = "Unix ";
  if (!collected_at.starts_with(kPrefix)) return fallback;
  collected_at.remove_prefix(kPrefix.size());
  int64_t seconds = 0;
  auto [end, error] =
      std::from_chars(collected_at.data(), collected_at.data() + collected_at.size(), seconds);
  if (error != std::errc() || end != collected_at.data() + collected_at.size() || seconds <= 0) {
    return fallback;
  }
  return seconds;
}

}  // namespace

int64_t report_measured_at(const TodayOrvane& report, int64_t fallback) {
  return seconds_of(report.collected_at, fallback);
}

std::string domain_state(const DomainHealth& health) {
  const std::string label = to_lower_ascii(health.label);
  return label == "ok" || label == "healthy" ? "ok" : "care";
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
  row.memory_percent = percent_of(report.memory_health.metric_percent);
  row.processor_percent = percent_of(report.processor_health.metric_percent);
  row.storage_percent = percent_of(report.storage_health.metric_percent);
  row.flow_remaining_minutes = report.flow_remaining_minutes;
  if (!report.top_applications.empty()) row.top_application = report.top_applications.front().name;
  return row;
}

}  // namespace orvane
