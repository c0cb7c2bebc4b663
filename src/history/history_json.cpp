#include "history/history_json.h"

#include <array>
#include <charconv>
#include <type_traits>

#include "history/history_fields.h"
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

// A row's value as a CSV cell.
std::string csv_cell(int64_t value) {
  return std::to_string(value);
}
std::string csv_cell(uint8_t value) {
  return std::to_string(int64_t{value});
}
std::string csv_cell(uint32_t value) {
  return std::to_string(int64_t{value});
}
std::string csv_cell(const std::string& value) {
  return csv_text(value);
}
std::string csv_cell(const std::optional<int>& value) {
  return csv_number(value);
}

// The object's start for each field of the row: `{"at":` for the first, `,"systemScore":` after.
const std::array<std::string, kHistoryFields.size()>& json_openers() {
  static const auto openers = [] {
    std::array<std::string, kHistoryFields.size()> made;
    for (size_t i = 0; i < kHistoryFields.size(); ++i) {
      made[i] = (i == 0 ? "{\"" : ",\"") + std::string(kHistoryFields[i].json_key) + "\":";
    }
    return made;
  }();
  return openers;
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
  auto append_value = [&](const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, std::string>) {
      out += json_quote(value);
    } else if constexpr (std::is_same_v<Value, std::optional<int>>) {
      if (value) {
        append_number(*value);
      } else {
        out += "null";
      }
    } else {
      append_number(static_cast<int64_t>(value));
    }
  };
  const auto& openers = json_openers();
  out += '[';
  for (size_t i = 0; i < rows.size(); ++i) {
    const HistoryRow& row = rows[i];
    if (i > 0) out += ',';
    for (size_t field = 0; field < kHistoryFields.size(); ++field) {
      out += openers[field];
      std::visit([&](auto member) { append_value(row.*member); }, kHistoryFields[field].member);
    }
    out += '}';
  }
  out += ']';
  return out;
}

std::string history_rows_csv(const std::vector<HistoryRow>& rows) {
  std::string out;
  for (const HistoryField& field : kHistoryFields) {
    if (!out.empty()) out += ',';
    out += field.csv_header;
  }
  out += '\n';
  for (const HistoryRow& row : rows) {
    bool first = true;
    for (const HistoryField& field : kHistoryFields) {
      if (!first) out += ',';
      first = false;
      std::visit([&](auto member) { out += csv_cell(row.*member); }, field.member);
    }
    out += '\n';
  }
  return out;
}

}  // namespace orvane
