#include "cli/reports.h"
#include "cli/standard_output.h"
#include "models/report_text.h"
#include "models/today_orvane_json.h"
#include "platform/platform.h"
#include "today/read_today_orvane.h"

namespace orvane {

int run_report(ReportForm form) {
  auto report = read_today_orvane();
  if (!report) {
    write_standard_error(report.error());
    return 1;
  }
  if (form == ReportForm::kJson) return print_and_finish(to_json(report.value()) + "\n");
  // The JSON keeps the record's own platform; the reader of the text is told the system at hand.
  const std::string system =
      platform::layout() == platform::Layout::kLinux ? std::string("Linux") : report->platform;
  return print_and_finish(format_report_text(report.value(), system));  // ends with its own break
}

int run_without_display() {
  write_standard_error(
      "Orvane: no desktop window in this environment; printing today's report instead.");
  return run_report(ReportForm::kText);
}

}  // namespace orvane
