#include "history/history_json.h"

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
  JsonWriter json;
  json.begin_array();
  for (const HistoryRow& row : rows) {
    json.begin_object()
        .key("at")
        .value(row.at)
        .key("systemScore")
        .value(row.system_score)
        .key("healthState")
        .value(row.health_state)
        .key("applications")
        .value(row.applications)
        .key("memory")
        .value(row.memory)
        .key("processor")
        .value(row.processor)
        .key("browser")
        .value(row.browser)
        .key("memoryPercent")
        .value(row.memory_percent)
        .key("processorPercent")
        .value(row.processor_percent)
        .key("storagePercent")
        .value(row.storage_percent)
        .key("flowRemainingMinutes")
        .value(row.flow_remaining_minutes)
        .key("topApplication")
        .value(row.top_application)
        .end_object();
  }
  json.end_array();
  return json.take();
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
