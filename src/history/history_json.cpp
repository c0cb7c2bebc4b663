#include "history/history_json.h"

#include <charconv>

#include "util/json_writer.h"
#include "util/utf8.h"

namespace orvane {
namespace {

std::string csv_text(std::string_view text) {
  std::string safe = terminal_safe(text);
  // A cell starting with one of these is run as a formula by spreadsheets.
  if (!safe.empty() && std::string_view("=+-@").find(safe.front()) != std::string_view::npos) {
    safe.insert(safe.begin(), '\'');
  }
  std::string quoted = "\"";
  for (char c : safe) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csv_number(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "";
}

}  // namespace

std::string history_rows_json(const std::vector<HistoryRow>& rows) {
  // Written by hand rather than through JsonWriter: a month of rows is 8,640 objects, and the
  // keys are fixed. Every text still goes through json_quote.
  std::string out;
  out.reserve(rows.size() * 280 + 2);
  char number[24];
  auto append_number = [&](int64_t value) {
    auto [end, error] = std::to_chars(number, number + sizeof number, value);
    out.append(number, error == std::errc() ? end : number);
  };
  auto append_optional = [&](const std::optional<int>& value) {
    if (value) {
      append_number(*value);
    } else {
      out += "null";
    }
  };
  out += '[';
  for (size_t i = 0; i < rows.size(); ++i) {
    const HistoryRow& row = rows[i];
    if (i > 0) out += ',';
    out += "{\"at\":";
    append_number(row.at);
    out += ",\"systemScore\":";
    append_number(row.system_score);
    out += ",\"healthState\":";
    out += json_quote(row.health_state);
    out += ",\"applications\":";
    out += json_quote(row.applications);
    out += ",\"memory\":";
    out += json_quote(row.memory);
    out += ",\"processor\":";
    out += json_quote(row.processor);
    out += ",\"browser\":";
    out += json_quote(row.browser);
    out += ",\"memoryPercent\":";
    append_optional(row.memory_percent);
    out += ",\"processorPercent\":";
    append_optional(row.processor_percent);
    out += ",\"storagePercent\":";
    append_optional(row.storage_percent);
    out += ",\"flowRemainingMinutes\":";
    append_number(row.flow_remaining_minutes);
    out += ",\"topApplication\":";
    out += json_quote(row.top_application);
    out += '}';
  }
  out += ']';
  return out;
}

std::string history_rows_csv(const std::vector<HistoryRow>& rows) {
  std::string out =
      "at,system_score,health_state,applications,memory,processor,browser,memory_percent,"
      "processor_percent,storage_percent,flow_remaining_minutes,top_application\n";
  for (const HistoryRow& row : rows) {
    out += std::to_string(row.at) + "," + std::to_string(row.system_score) + "," +
           csv_text(row.health_state) + "," + csv_text(row.applications) + "," +
           csv_text(row.memory) + "," + csv_text(row.processor) + "," + csv_text(row.browser) +
           "," + csv_number(row.memory_percent) + "," + csv_number(row.processor_percent) + "," +
           csv_number(row.storage_percent) + "," + std::to_string(row.flow_remaining_minutes) +
           "," + csv_text(row.top_application) + "\n";
  }
  return out;
}

}  // namespace orvane
