// The history's field table against the file the store makes: the columns a new file gets, in the
// order SQLite keeps them (each version's additions after the columns before it).

#include "history/history_fields.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <vector>

#include "history/history_store.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

std::vector<std::string> stored_columns(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> columns;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('samples') ORDER BY cid", -1,
                           &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return columns;
}

TEST(HistoryFields, TheTableMatchesTheStoredSchema) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/history.sqlite3";
  {
    HistoryFault fault = HistoryFault::kNone;
    auto store = HistoryStore::open(path, &fault);
    ASSERT_TRUE(store) << store.error();
  }
  std::vector<std::string> expected;
  for (int version = 1; version <= kHistorySchemaVersion; ++version) {
    for (const HistoryField& field : kHistoryFields) {
      if (field.since_version == version) expected.emplace_back(field.column);
    }
  }
  EXPECT_EQ(stored_columns(path), expected);
  EXPECT_EQ(history_columns(1),
            "at, score, health, applications, memory, processor, browser, memory_percent, "
            "processor_percent, flow_minutes");
}

TEST(HistoryFields, NamesAreUniqueAndEveryRowMemberIsCovered) {
  std::set<std::string_view> columns, keys, headers;
  for (const HistoryField& field : kHistoryFields) {
    EXPECT_TRUE(columns.insert(field.column).second) << field.column;
    EXPECT_TRUE(keys.insert(field.json_key).second) << field.json_key;
    EXPECT_TRUE(headers.insert(field.csv_header).second) << field.csv_header;
  }
  // Copied field by field, a row with every member set apart from its default comes back whole:
  // no member is left out of the table.
  HistoryRow row;
  row.at = 1;
  row.system_score = 2;
  row.health_state = "h";
  row.applications = "a";
  row.memory = "m";
  row.processor = "p";
  row.browser = "b";
  row.memory_percent = 3;
  row.processor_percent = 4;
  row.storage_percent = 5;
  row.flow_remaining_minutes = 6;
  row.top_application = "t";
  HistoryRow copy;
  for (const HistoryField& field : kHistoryFields) {
    std::visit([&](auto member) { copy.*member = row.*member; }, field.member);
  }
  EXPECT_EQ(copy, row);
}

}  // namespace
}  // namespace orvane
