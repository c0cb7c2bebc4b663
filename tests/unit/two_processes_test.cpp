// Two real Orvane processes of one home at once: each change they answer as done is kept, and a
// storage step of one never makes the other report failures.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session_process.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::ScopedEnv;
using testing::SessionProcess;
using testing::StorageHome;

TEST(TwoProcesses, SettingsChangedByBothAtOnceLoseNoChange) {
  StorageHome home;  // HOME and the data folder in a scratch folder
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  SessionProcess names, checks;
  // Every round changes a different field in each process at the same moment; the next value of
  // the background check always differs from the one before, so a lost change shows.
  constexpr int kMinutes[] = {15, 60, 0, 5};
  std::vector<std::string> lost;
  for (int round = 0; round < 200; ++round) {
    const std::string name = "Ana " + std::to_string(round);
    const int minutes = kMinutes[round % 4];
    names.send("set_settings", {{"settings", {{"greetingName", name}}}});
    checks.send("set_settings", {{"settings", {{"sampleMinutes", minutes}}}});
    const json named = names.receive(), checked = checks.receive();
    ASSERT_TRUE(named.contains("ok")) << named;
    ASSERT_TRUE(checked.contains("ok")) << checked;
    const json stored = names.ask("get_settings");
    ASSERT_TRUE(stored.contains("ok")) << stored;
    if (stored["ok"]["greetingName"] != name || stored["ok"]["sampleMinutes"] != minutes) {
      lost.push_back("round " + std::to_string(round) + ": " + stored.dump());
    }
  }
  EXPECT_EQ(lost, std::vector<std::string>{});
}

TEST(TwoProcesses, OneStorageActionRunByBothRemovesEachItemOnceAndReportsNoFailure) {
  StorageHome home;
  ScopedEnv tools("ORVANE_TOOLS_DIR", ORVANE_COMPAT_BIN_DIR);  // the df stand-in; the real lsof
  for (int i = 0; i < 500; ++i) home.file(".Trash/item-" + std::to_string(i), 4096, 2);
  const json action = {{"actionId", "storage-recovery:empty-trash"}};

  SessionProcess first, second;
  first.send("preview_mission_action", action);
  second.send("preview_mission_action", action);
  for (SessionProcess* session : {&first, &second}) {
    const json preview = session->receive();
    ASSERT_TRUE(preview.contains("ok")) << preview;
    ASSERT_EQ(preview["ok"]["files"].size(), 500u);
  }
  // Both runs start together; one waits for the other's storage lock.
  first.send("run_mission_action", action);
  second.send("run_mission_action", action);
  const std::vector<json> runs{first.receive(), second.receive()};

  int removed_all = 0;
  for (const json& run : runs) {
    SCOPED_TRACE(run.dump().substr(0, 2000));
    if (run.contains("error")) {
      // Waited the whole bounded wait while the other removed its items.
      EXPECT_EQ(run["error"],
                "Another Orvane window is cleaning up storage. Try again in a moment.");
      continue;
    }
    ASSERT_TRUE(run.contains("ok"));
    EXPECT_EQ(run["ok"]["success"], true);
    EXPECT_EQ(run["ok"]["failed"], false);
    EXPECT_EQ(run["ok"]["errors"], json::array());
    EXPECT_EQ(run["ok"]["skippedItems"], 0);
    if (run["ok"]["actionsCompleted"] == 500) {
      ++removed_all;
    } else {
      EXPECT_EQ(run["ok"]["actionsCompleted"], 0);  // everything was already gone
    }
  }
  EXPECT_EQ(removed_all, 1);
  for (int i = 0; i < 500; ++i) {
    ASSERT_FALSE(home.exists(".Trash/item-" + std::to_string(i))) << i;
  }
}

}  // namespace
}  // namespace orvane
