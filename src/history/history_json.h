#pragma once

#include <string>
#include <vector>

#include "history/history_row.h"

namespace orvane {

// The rows as the page and `orvane history --json` read them: a compact array of objects with
// camelCase keys in a fixed order; missing figures are null.
std::string history_rows_json(const std::vector<HistoryRow>& rows);

// The same rows as CSV with a header line, for spreadsheets. Text from outside (an application's
// name) is quoted, has its control characters replaced, and never starts a formula.
std::string history_rows_csv(const std::vector<HistoryRow>& rows);

}  // namespace orvane
