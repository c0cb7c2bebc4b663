#pragma once

// Every field of a history row in one place: its column in the samples table, its key in the
// JSON rows and its header in the CSV, in the one order all three use. The store binds and reads
// the columns by this table and history_json writes both formats by it, so a field added here is
// added to all of them at once (its column still needs a migration in history_store.cpp).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "history/history_row.h"

namespace orvane {

// Where a field's value lives in the row; its type decides how it is stored and written.
using HistoryMember =
    std::variant<int64_t HistoryRow::*, uint8_t HistoryRow::*, uint32_t HistoryRow::*,
                 std::string HistoryRow::*, std::optional<int> HistoryRow::*>;

struct HistoryField {
  std::string_view column;      // in the samples table
  std::string_view json_key;    // in get_history's rows and `orvane history --json`
  std::string_view csv_header;  // in the CSV export
  HistoryMember member;
  int since_version;  // the schema version that added the column
};

inline constexpr std::array<HistoryField, 12> kHistoryFields{{
    {"at", "at", "at", &HistoryRow::at, 1},
    {"score", "systemScore", "system_score", &HistoryRow::system_score, 1},
    {"health", "healthState", "health_state", &HistoryRow::health_state, 1},
    {"applications", "applications", "applications", &HistoryRow::applications, 1},
    {"memory", "memory", "memory", &HistoryRow::memory, 1},
    {"processor", "processor", "processor", &HistoryRow::processor, 1},
    {"browser", "browser", "browser", &HistoryRow::browser, 1},
    {"memory_percent", "memoryPercent", "memory_percent", &HistoryRow::memory_percent, 1},
    {"processor_percent", "processorPercent", "processor_percent", &HistoryRow::processor_percent,
     1},
    {"storage_percent", "storagePercent", "storage_percent", &HistoryRow::storage_percent, 2},
    {"flow_minutes", "flowRemainingMinutes", "flow_remaining_minutes",
     &HistoryRow::flow_remaining_minutes, 1},
    {"top_application", "topApplication", "top_application", &HistoryRow::top_application, 2},
}};

// "at, score, …": the columns a file of schema `version` has, in the table's order.
std::string history_columns(int version);

}  // namespace orvane
