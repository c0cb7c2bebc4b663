// The storage options and the kept plan that serves them and the missions: one walk for both
// commands, let go after anything that moves storage, here or in another Orvane process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/blocking_call.h"
#include "shell/mission_commands.h"
#include "storage_recovery/storage_plan_cache.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::StorageHome;
using testing::StorageTools;

// A file of `size` bytes that occupies next to nothing: the estimates count the stated size.
void sparse_file(const StorageHome& home, std::string_view relative, uint64_t size, double age) {
  const std::string path = home.file(relative, 0);
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error(path);
  home.age(relative, age);
}

MissionAction action_of(const std::string& id, uint64_t bytes) {
  MissionAction action;
  action.id = id;
  action.estimated_benefit_bytes = bytes;
  return action;
}

// A walk that counts its calls and answers one action of `bytes`.
struct CountedWalk {
  std::atomic<int> walks{0};
  uint64_t bytes = 1;
  StoragePlanCache::Walk walk() {
    return [this]() -> Result<std::vector<MissionAction>> {
      ++walks;
      return std::vector<MissionAction>{action_of("storage-recovery:empty-trash", bytes)};
    };
  }
};

TEST(StoragePlanCache, KeepsOneWalkForTheSamePlacesMarkAndAge) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  StoragePlanCache plan([&now] { return now; });
  CountedWalk counted;
  ASSERT_TRUE(plan.planned("home-a", "", counted.walk()));
  counted.bytes = 2;  // what a walk would find now; a kept plan does not see it
  auto kept = plan.planned("home-a", "", counted.walk());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.value().at(0).estimated_benefit_bytes, 1u);
  now += kPlanMaxAge - std::chrono::seconds(1);
  ASSERT_TRUE(plan.planned("home-a", "", counted.walk()));
  EXPECT_EQ(counted.walks, 1);

  struct Case {
    const char* what;
    std::string where;
    std::optional<std::string> mark;
    std::chrono::seconds later;
  };
  for (const Case& c :
       {Case{"other places", "home-b", "", {}}, Case{"back again", "home-a", "", {}},
        Case{"another process changed storage", "home-a", "1", {}},
        Case{"its age ran out", "home-a", "1", kPlanMaxAge}}) {
    const int before = counted.walks;
    now += c.later;
    auto walked = plan.planned(c.where, c.mark, counted.walk());
    ASSERT_TRUE(walked);
    EXPECT_EQ(counted.walks, before + 1) << c.what;
    EXPECT_EQ(walked.value().at(0).estimated_benefit_bytes, 2u) << c.what;
  }

  // Without a readable mark nothing is kept, and a failed walk is answered but not kept.
  const int before = counted.walks;
  ASSERT_TRUE(plan.planned("home-a", std::nullopt, counted.walk()));
  ASSERT_TRUE(plan.planned("home-a", std::nullopt, counted.walk()));
  EXPECT_EQ(counted.walks, before + 2);
  const auto failing = []() -> Result<std::vector<MissionAction>> { return Failure{"no home"}; };
  EXPECT_EQ(plan.planned("home-c", "", failing).error(), "no home");
  ASSERT_TRUE(plan.planned("home-c", "", counted.walk()));
  EXPECT_EQ(counted.walks, before + 3);
}

TEST(StoragePlanCache, CallersAtOnceShareOneWalk) {
  StoragePlanCache plan;
  CountedWalk counted;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const auto slow = [&]() -> Result<std::vector<MissionAction>> {
    released.wait();
    return counted.walk()();
  };
  // The missions and the options, asked together as the page does, and two more.
  std::vector<std::future<Result<std::vector<MissionAction>>>> answers;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(
        std::async(std::launch::async, [&] { return plan.planned("home", "", slow); }));
  }
  release.set_value();
  for (auto& answer : answers) {
    auto planned = answer.get();
    ASSERT_TRUE(planned) << planned.error();
    EXPECT_EQ(planned.value().size(), 1u);
  }
  EXPECT_EQ(counted.walks, 1);
}

TEST(StoragePlanCache, AChangeDuringAWalkIsNotHiddenByIt) {
  StoragePlanCache plan;
  CountedWalk counted;
  std::promise<void> walking, changed;
  const auto interrupted = [&]() -> Result<std::vector<MissionAction>> {
    walking.set_value();
    changed.get_future().wait();
    return counted.walk()();
  };
  auto first =
      std::async(std::launch::async, [&] { return plan.planned("home", "", interrupted); });
  walking.get_future().wait();
  // A run ends on another thread while the walk is still reading the places.
  std::thread run([&] { plan.forget(); });
  run.join();
  changed.set_value();
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(plan.planned("home", "", counted.walk()));
  EXPECT_EQ(counted.walks, 2);
  ASSERT_TRUE(plan.planned("home", "", counted.walk()));
  EXPECT_EQ(counted.walks, 2);
}

TEST(StoragePlanCache, TheMarkOfAnotherProcessChangesWithEveryStep) {
  StorageHome home;
  const CareLockFile here{};
  EXPECT_EQ(read_storage_mark(here), "");  // no data folder yet
  StoragePlanCache this_process, other_process;
  CountedWalk counted;
  ASSERT_TRUE(this_process.planned("home", read_storage_mark(here), counted.walk()));

  std::vector<std::string> marks;
  for (int step = 0; step < 2; ++step) {
    storage_changed(other_process, here);
    const auto mark = read_storage_mark(here);
    ASSERT_TRUE(mark);
    marks.push_back(*mark);
    ASSERT_TRUE(this_process.planned("home", mark, counted.walk()));
  }
  EXPECT_NE(marks[0], "");
  EXPECT_NE(marks[0], marks[1]);
  EXPECT_EQ(counted.walks, 3);

  // A damaged mark is outside input: the next step still writes one that differs from it.
  const std::string data = home.at(".local/share/orvane");
  for (const char* damaged : {"garbage", "18446744073709551615", "1\n"}) {
    {
      std::ofstream out(data + "/" + kStorageMarkName, std::ios::trunc);
      out << damaged;
    }
    storage_changed(other_process, here);
    EXPECT_NE(read_storage_mark(here), std::optional<std::string>(damaged)) << damaged;
  }
  // One too large to be a mark cannot be read: nothing is kept while it is there.
  {
    std::ofstream out(data + "/" + kStorageMarkName, std::ios::trunc);
    out << std::string(4096, '7');
  }
  EXPECT_EQ(read_storage_mark(here), std::nullopt);
}

// The mission commands on the worker pool, as the app runs them, in a home of the test's own.
class StorageOptionsCommands : public ::testing::Test {
 protected:
  StorageOptionsCommands() {
    register_mission_commands(dispatcher);
    // Another test's plan may be kept for a home at the same path.
    storage_plan_cache().forget();
  }

  json call(std::string_view name, const json& args = json::object()) {
    auto answer = call_and_wait(dispatcher, name, args);
    if (!answer) return json{{"error", answer.error()}};
    return json::parse(answer.value());
  }
  json action(std::string_view name, const std::string& id) {
    return call(name, {{"actionId", id}});
  }

  StorageHome home;
  StorageTools tools;
  testing::ScopedEnv installer_age{"ORVANE_INSTALLER_MIN_AGE_DAYS", nullptr};
  testing::ScopedEnv cache_age{"ORVANE_CACHE_MIN_AGE_DAYS", nullptr};
  WorkerPool pool{2};
  CommandDispatcher dispatcher{pool};
};

constexpr const char* kTrashId = "storage-recovery:empty-trash";

TEST_F(StorageOptionsCommands, AHundredMegabyteTrashIsWithinReachWhileTheMissionStaysCalm) {
  sparse_file(home, ".Trash/recording.mov", 104'857'600, 2);
  const json calm = call("get_orvane_missions");
  ASSERT_TRUE(calm.contains("topMission")) << calm;
  EXPECT_EQ(calm["topMission"]["title"], "Review larger files for more options.");
  EXPECT_EQ(calm["topMission"]["actions"], json::array());
  EXPECT_EQ(calm["topMission"]["estimatedBenefitBytes"], 104'857'600);

  const json options = call("get_storage_options");
  ASSERT_TRUE(options.is_array()) << options;
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0]["id"], kTrashId);
  EXPECT_EQ(options[0]["title"], "Empty Trash");
  EXPECT_EQ(options[0]["estimatedBenefit"], "100 MB");
  EXPECT_EQ(options[0]["estimatedBenefitBytes"], 104'857'600);
  EXPECT_EQ(options[0]["previewItemCount"], 1);
  EXPECT_EQ(options[0]["status"], "Ready");

  const std::string id = options[0]["id"];
  const json preview = action("preview_mission_action", id);
  ASSERT_TRUE(preview.contains("files")) << preview;
  ASSERT_EQ(preview["files"].size(), 1u);
  EXPECT_EQ(preview["files"][0]["path"], "~/.Trash/recording.mov");
  const json run = action("run_mission_action", id);
  ASSERT_EQ(run.value("success", false), true) << run;
  EXPECT_EQ(run["actionsCompleted"], 1);
  EXPECT_FALSE(home.exists(".Trash/recording.mov"));

  // The run let the kept plan go: both answers are fresh at once, not after the plan's age.
  EXPECT_EQ(call("get_storage_options"), json::array());
  EXPECT_EQ(call("get_orvane_missions")["topMission"]["estimatedBenefitBytes"], 0);
}

TEST_F(StorageOptionsCommands, BothCommandsAreServedByOneWalk) {
  sparse_file(home, ".Trash/video.mov", 300'000'000, 2);
  home.file("Library/Caches/com.example.tool/blob", 9000, 30);
  const json missions = call("get_orvane_missions");
  // Anything the places gain now is not seen until something moves storage or the plan ages.
  sparse_file(home, ".Trash/arrived-later.mov", 50'000'000, 2);
  const json options = call("get_storage_options");
  ASSERT_TRUE(options.is_array()) << options;
  EXPECT_EQ(options, missions["topMission"]["actions"]);
  EXPECT_EQ(call("get_orvane_missions"), missions);

  // Asked together, as the page does after a change: one answer for both (and, under
  // ThreadSanitizer, no race on the shared plan).
  storage_plan_cache().forget();
  auto first = std::async(std::launch::async, [&] { return call("get_orvane_missions"); });
  const json together = call("get_storage_options");
  const json fresh = first.get();
  EXPECT_EQ(together, fresh["topMission"]["actions"]);
  EXPECT_EQ(together[0]["estimatedBenefitBytes"], 350'000'000);
}

}  // namespace
}  // namespace orvane
