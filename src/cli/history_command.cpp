/*
 * Prints the score history of the last given hours as JSON, CSV or an aligned text table.
 * run_history opens the history in the data folder with a one-thread pool and fetches the rows.
 * When that fails it returns 1 without printing, because the history has already written its
 * reason to standard error. The text form pads each column by hand and makes stored text safe for
 * the terminal.
 */
#include <ctime>
#include <iostream>

#include "cli/reports.h"
#include "cli/standard_output.h"
#include "history/history.h"
#include "history/history_json.h"
#include "platform/user_folders.h"
#include "util/utf8.h"

namespace orvane {
namespace {

std::string local_minute(int64_t at) {
  const std::time_t time = static_cast<std::time_t>(at);
  std::tm local{};
  // The text starts as "?", so a time that localtime_r cannot convert shows as "?" instead of an
  // empty column.
  char text[32] = "?";
  if (localtime_r(&time, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  }
  return text;
}

std::string rows_text(const std::vector<HistoryRow>& rows) {
  // An empty result still prints one explanatory line and exits 0.
  if (rows.empty()) return "No history for this time yet.\n";
  std::string out = "Time              Score  State      Focus left  Top application\n";
  for (const HistoryRow& row : rows) {
    std::string score = std::to_string(row.system_score);
    std::string state = terminal_safe(row.health_state);
    std::string focus = std::to_string(row.flow_remaining_minutes) + "m";
    // Each pad is the column width minus the value's length, with at least one space: score "87"
    // gets 5 spaces to fill 7 columns, and a state longer than 10 characters still gets a single
    // space.
    out += local_minute(row.at) + "  " + score +
           std::string(7 - std::min<size_t>(score.size(), 6), ' ') + state +
           std::string(11 - std::min<size_t>(state.size(), 10), ' ') + focus +
           std::string(12 - std::min<size_t>(focus.size(), 11), ' ') +
           terminal_safe(row.top_application) + "\n";
  }
  return out;
}

}  // namespace

int run_history(int hours, HistoryForm form) {
  WorkerPool pool(1);
  History history(platform::data_folder(), pool, std::cerr);
  auto rows = history.rows(hours);
  if (!rows) {
    // The reason was said once on the error stream already.
    return 1;
  }
  switch (form) {
    case HistoryForm::kJson:
      return print_and_finish(history_rows_json(rows.value()) + "\n");
    case HistoryForm::kCsv:
      return print_and_finish(history_rows_csv(rows.value()));
    case HistoryForm::kText:
      break;
  }
  return print_and_finish(rows_text(rows.value()));
}

}  // namespace orvane
