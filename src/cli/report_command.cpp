#include <iostream>

#include "cli/reports.h"
#include "models/report_text.h"
#include "models/today_orvane_json.h"
#include "today/read_today_orvane.h"

namespace orvane {

int run_report(ReportForm form) {
  auto report = read_today_orvane();
  if (!report) {
    std::cerr << report.error() << "\n";
    return 1;
  }
  if (form == ReportForm::kJson) {
    std::cout << to_json(report.value()) << "\n";
  } else {
    std::cout << format_report_text(report.value());  // ends with its own line break
  }
  return 0;
}

int run_without_display() {
  std::cerr << "Orvane: no desktop window in this environment; printing today's report instead.\n";
  return run_report(ReportForm::kText);
}

}  // namespace orvane
