#include "shell/command_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "shell/blocking_call.h"
#include "shell/command_registry.h"

namespace orvane {
namespace {

using nlohmann::json;

class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    for (const auto& spec : kCommandTable) {
      dispatcher.register_operation(spec.name, [this, name = spec.name](const json&) {
        ++calls;
        return CommandAnswer("\"" + std::string(name) + "\"");
      });
    }
  }
  CommandAnswer call(std::string_view name, const json& args) {
    return call_and_wait(dispatcher, name, args);
  }

  WorkerPool pool{2};
  CommandDispatcher dispatcher{pool};
  std::atomic<int> calls{0};
};

TEST_F(Dispatcher, RefusalsNameTheCommandAndKeyAndRunNothing) {
  const json tray = {{"systemScore", 87}, {"healthState", "healthy"}, {"flowRemainingLabel", "1h"}};
  auto with = [&](const char* key, json value) {
    json copy = tray;
    copy[key] = std::move(value);
    return copy;
  };
  json without_label = tray;
  without_label.erase("flowRemainingLabel");
  struct Case {
    const char* name;
    json args;
    const char* sentence;
  };
  const std::string score_refusal =
      "Command update_tray_score needs \"systemScore\" to be a whole number from 0 to 255.";
  for (const Case& c : {
           Case{"no_such_command", json::object(),
                "Orvane has no command named \"no_such_command\"."},
           Case{"Get_Today_Orvane", json::object(),
                "Orvane has no command named \"Get_Today_Orvane\"."},
           Case{"preview_mission_action", json::object(),
                "Command preview_mission_action is missing the argument \"actionId\"."},
           Case{"preview_mission_action", json{{"actionId", 7}},
                "Command preview_mission_action needs \"actionId\" to be a string."},
           Case{"get_today_orvane", json::array(),
                "Command get_today_orvane needs its arguments as a JSON object."},
           Case{"trash_reviewed_files", json{{"ids", json::array({"a", 2})}},
                "Command trash_reviewed_files needs \"ids\" to be an array of strings."},
           Case{"update_tray_score", with("systemScore", 256), score_refusal.c_str()},
           Case{"update_tray_score", with("systemScore", -1), score_refusal.c_str()},
           Case{"update_tray_score", with("systemScore", 87.5), score_refusal.c_str()},
           Case{"update_tray_score", with("systemScore", "87"), score_refusal.c_str()},
           Case{"update_tray_score", without_label,
                "Command update_tray_score is missing the argument \"flowRemainingLabel\"."},
           // Keys are checked in table order: the score is refused before the missing label.
           Case{"update_tray_score", json{{"systemScore", 300}}, score_refusal.c_str()},
       }) {
    auto answer = call(c.name, c.args);
    ASSERT_FALSE(answer) << c.name << " " << c.args;
    EXPECT_EQ(answer.error(), c.sentence);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(call("update_tray_score", with("systemScore", 255)));
  EXPECT_TRUE(call("update_tray_score", with("systemScore", 0)));
  EXPECT_TRUE(call("get_today_orvane", json::object()));
  EXPECT_EQ(calls, 3);
}

TEST_F(Dispatcher, MainThreadCommandsAnswerInsideTheDispatch) {
  bool answered = false;
  dispatcher.dispatch("open_today_window", json::object(),
                      [&](CommandAnswer answer) { answered = answer.ok(); });
  EXPECT_TRUE(answered);
}

TEST_F(Dispatcher, AThrowingWorkerUnitAnswersWithTheWorkerFailureAndThePoolGoesOn) {
  std::atomic<bool> fail_next{true};
  dispatcher.register_operation("check_recovery", [&](const json&) -> CommandAnswer {
    if (fail_next.exchange(false)) throw std::runtime_error("sensor fell over");
    return std::string("{\"ok\":1}");
  });
  auto first = call("check_recovery", json::object());
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), worker_failure_text("sensor fell over"));
  auto second = call("check_recovery", json::object());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second.value(), "{\"ok\":1}");
}

TEST_F(Dispatcher, WorkerCallsMayRunAtTheSameTime) {
  // Each unit waits for the other; with a queue of one at a time this would never finish.
  std::atomic<int> arrived{0};
  dispatcher.register_operation("scan_large_files", [&](const json&) {
    ++arrived;
    while (arrived < 2) std::this_thread::yield();
    return CommandAnswer(std::string("null"));
  });
  std::promise<CommandAnswer> first, second;
  dispatcher.dispatch("scan_large_files", json::object(),
                      [&](CommandAnswer a) { first.set_value(a); });
  dispatcher.dispatch("scan_large_files", json::object(),
                      [&](CommandAnswer a) { second.set_value(a); });
  EXPECT_TRUE(first.get_future().get());
  EXPECT_TRUE(second.get_future().get());
}

TEST(CommandSurface, UnregisteredCommandsAreUnknown) {
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  auto answer = call_and_wait(dispatcher, "get_today_orvane", json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Orvane has no command named \"get_today_orvane\".");
}

TEST(SessionLine, AnswersOkOrErrorAndGuardsChanges) {
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  NoDesktop desktop;
  register_commands(dispatcher, desktop);
  dispatcher.register_operation("run_mission_action",
                                [](const json&) { return CommandAnswer(std::string("\"ran\"")); });
  struct Case {
    const char* line;
    bool allow_changes;
    const char* answer;
  };
  for (
      const Case& c : {
          Case{R"({"command":"open_today_window"})", false, R"({"ok":null})"},
          Case{R"({"command":"open_quick_checkin","args":{}})", false, R"({"ok":null})"},
          Case{
              R"({"command":"update_tray_score","args":{"systemScore":9,"healthState":"x","flowRemainingLabel":""}})",
              false, R"({"ok":null})"},
          Case{
              R"({"command":"update_tray_score","args":{"systemScore":9.5,"healthState":"x","flowRemainingLabel":""}})",
              false,
              R"({"error":"Command update_tray_score needs \"systemScore\" to be a whole number from 0 to 255."})"},
          Case{
              R"({"command":"run_mission_action","args":{"actionId":"a"}})", false,
              R"({"error":"This session does not allow changes, so run_mission_action was not run; start the session with --allow-changes to allow it."})"},
          Case{R"({"command":"run_mission_action","args":{"actionId":"a"}})", true,
               R"({"ok":"ran"})"},
          Case{R"({"command":"open_today_window","args":"x"})", false,
               R"({"error":"Command open_today_window needs its arguments as a JSON object."})"},
          Case{
              R"({"command":)", false,
              R"({"error":"This request is not valid JSON; send {\"command\":NAME,\"args\":{...}}."})"},
          Case{
              R"({"args":{}})", false,
              R"({"error":"This request has no command name; send {\"command\":NAME,\"args\":{...}}."})"},
      }) {
    EXPECT_EQ(answer_request_line(dispatcher, c.line, c.allow_changes), c.answer) << c.line;
  }
}

}  // namespace
}  // namespace orvane
