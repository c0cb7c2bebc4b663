/*
 * Builds the comma-separated column list a schema version has, in kHistoryFields order, skipping
 * columns added later.
 */
#include "history/history_fields.h"

namespace orvane {

std::string history_columns(int version) {
  std::string columns;
  for (const HistoryField& field : kHistoryFields) {
    if (field.since_version > version) continue;
    if (!columns.empty()) columns += ", ";
    columns += field.column;
  }
  return columns;
}

}  // namespace orvane
