/*
 * Renders the Today report as terminal text and converts "Unix {seconds}" times into local date
 * and time. Every text that comes from the report passes through safe, while enum words from
 * to_string are fixed and are used as they are. append_domain lays each domain out in fixed
 * columns: a heading of 16 characters, a status word padded to 9, then the headline, with the
 * value on the next line indented to sit under the headline.
 */
#include "models/report_text.h"

#include <charconv>
#include <ctime>

#include "util/utf8.h"

namespace orvane {
namespace {

// Every text of the report may carry an outside name (a process, application or browser), and
// such a name may hold escape sequences meant for the terminal.
std::string safe(std::string_view text) {
  return terminal_safe(text);
}

void append_domain(std::string& out, const char* name, const DomainHealth& domain) {
  std::string heading = std::string("  ") + name;
  // Pads the heading to 16 columns: "  Memory" is 8 characters and gets 8 spaces, "  Applications"
  // is 14 and gets 2.
  heading.resize(16, ' ');
  std::string word = safe(domain.label);
  // Pads only and never cuts, so a label longer than 9 characters pushes its headline to the
  // right.
  if (word.size() < 9) word.resize(9, ' ');
  out += heading + word + safe(domain.headline) + "\n";
  // 25 columns is 16 plus 9, which puts the value directly under the headline.
  out += std::string(25, ' ') + safe(domain.value) + "\n";
}

// The measurement time as a local date and time, or the report's own text for a time it does not
// know (or one the clock cannot show).
std::string measured_text(const TodayOrvane& report) {
  // With no known seconds, the report's own collected_at text is shown.
  if (!report.measured_at) return report.collected_at;
  return local_time_text(*report.measured_at).value_or(report.collected_at);
}

}  // namespace

std::optional<std::string> local_time_text(int64_t seconds) {
  // Negative seconds (before 1970) give nothing.
  if (seconds < 0) return std::nullopt;
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64];
  // Fails if the time cannot be converted to local time, or if the formatted text would not fit in
  // 64 bytes (strftime then returns 0).
  if (localtime_r(&time, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %Z", &local) == 0) {
    return std::nullopt;
  }
  return text;
}

std::string local_time_text(std::string_view collected_at) {
  constexpr std::string_view kPrefix = "Unix ";
  // Text without the "Unix " prefix is returned unchanged.
  if (!collected_at.starts_with(kPrefix)) return std::string(collected_at);
  const std::string_view digits = collected_at.substr(kPrefix.size());
  long long seconds = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  // Trailing characters ("Unix 12x") or a value out of range leave the text unchanged. "Unix -5"
  // parses, but the seconds overload refuses it, so that text also comes back unchanged.
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::string(collected_at);
  }
  return local_time_text(int64_t{seconds}).value_or(std::string(collected_at));
}

std::string format_report_text(const TodayOrvane& report) {
  // Without an explicit system name, the first line names the report's own platform.
  return format_report_text(report, report.platform);
}

std::string format_report_text(const TodayOrvane& report, std::string_view system) {
  std::string out;
  out += "Orvane Today (" + safe(system) + ", " + safe(measured_text(report)) + ")\n\n";
  out += "System score: " + std::to_string(report.system_score) + "/100, " +
         to_string(report.health_state) + "\n";
  out += "Focus time left: " + safe(report.flow_remaining_label) + " (" +
         to_string(report.focus_prediction.state) + ")\n";
  // The main reducer line appears only when the prediction names one.
  if (const auto& reducer = report.focus_prediction.primary_reducer) {
    out += "Main reducer: " + safe(reducer->label) + "\n";
  }
  out += "\nRecommendation: " + safe(report.primary_recommendation) + " (" +
         safe(report.estimated_additional_work_label) + ")\n";
  out += "  " + safe(report.primary_explanation) + "\n";

  out += "\nDomains\n";
  append_domain(out, "Memory", report.memory_health);
  append_domain(out, "Storage", report.storage_health);
  append_domain(out, "Processor", report.processor_health);
  append_domain(out, "Browser", report.browser_health);
  append_domain(out, "Applications", report.application_health);

  out += "\nApplications\n";
  // An empty application list prints one fixed line instead of nothing.
  if (report.top_applications.empty()) out += "  No application is standing out right now.\n";
  for (const ApplicationImpact& impact : report.top_applications) {
    out += "  " + safe(impact.name) + ": " + safe(impact.memory_display) + " RAM, " +
           safe(impact.cpu_display) + " CPU. " + safe(impact.impact_label) + "\n";
    out += "    " + safe(impact.care_label) + " (" + safe(impact.care_estimated_improvement) + ")";
    if (impact.protected_work) out += ", protected work";
    out += "\n";
  }
  return out;
}

}  // namespace orvane
