/*
 * Checks how CommandDispatcher refuses, runs and answers commands, and how a request line becomes
 * an answer. Arguments are checked against kCommandTable before any registered operation runs, so
 * a refusal never counts a call. Main-thread commands answer inside dispatch, while worker
 * commands run on the pool, possibly side by side. answer_request_line parses one JSON line and
 * bounds its nesting. It wraps the outcome as {"ok":…} or {"error":…} and refuses machine-changing
 * commands unless changes are allowed.
 */
#include "shell/command_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/blocking_call.h"
#include "shell/command_registry.h"

namespace orvane {
namespace {

using nlohmann::json;

// Registers a stub for every table command that counts its calls and answers with its own name as
// a JSON string. Two pool threads let the concurrency test's units meet.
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

// Names are matched case-sensitively, arguments must form an object, and each key is checked for
// presence and type. Scores outside 0 to 255 and non-integers such as 87.5 or "87" get the same
// refusal.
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
           Case{"get_history", json{{"hours", 0}},
                "Command get_history needs \"hours\" to be a whole number of hours from 1 to 720."},
           Case{"get_history", json{{"hours", 721}},
                "Command get_history needs \"hours\" to be a whole number of hours from 1 to 720."},
           Case{"get_history", json{{"hours", 2.5}},
                "Command get_history needs \"hours\" to be a whole number of hours from 1 to 720."},
           Case{"set_settings", json{{"settings", "dark"}},
                "Command set_settings needs \"settings\" to be a JSON object."},
       }) {
    auto answer = call(c.name, c.args);
    ASSERT_FALSE(answer) << c.name << " " << c.args;
    EXPECT_EQ(answer.error(), c.sentence);
  }
  // No refused case reached an operation. The five accepted calls after it include both ends of
  // each range: 0 and 255 for the score, 1 and 720 for hours.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(call("update_tray_score", with("systemScore", 255)));
  EXPECT_TRUE(call("update_tray_score", with("systemScore", 0)));
  EXPECT_TRUE(call("get_today_orvane", json::object()));
  EXPECT_TRUE(call("get_history", json{{"hours", 720}}));
  EXPECT_TRUE(call("get_history", json{{"hours", 1}}));
  EXPECT_EQ(calls, 5);
}

// answered is read right after dispatch returns, with no wait, so the answer callback must have
// run on the calling thread.
TEST_F(Dispatcher, MainThreadCommandsAnswerInsideTheDispatch) {
  bool answered = false;
  dispatcher.dispatch("open_today_window", json::object(),
                      [&](CommandAnswer answer) { answered = answer.ok(); });
  EXPECT_TRUE(answered);
}

// exchange lets only the first call throw. The second answer shows the pool still takes work after
// the exception was turned into an error answer.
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
  // Each unit waits for the other; were calls queued one at a time, the first would give up.
  std::mutex mutex;
  std::condition_variable both_arrived;
  int arrived = 0;
  // Each unit holds the mutex only while counting itself in; wait_for releases it while waiting,
  // so the second unit can enter and wake the first.
  dispatcher.register_operation("scan_large_files", [&](const json&) {
    std::unique_lock lock(mutex);
    ++arrived;
    both_arrived.notify_all();
    const bool met =
        both_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == 2; });
    return CommandAnswer(std::string(met ? "\"together\"" : "\"alone\""));
  });
  std::promise<CommandAnswer> first, second;
  dispatcher.dispatch("scan_large_files", json::object(),
                      [&](CommandAnswer a) { first.set_value(a); });
  dispatcher.dispatch("scan_large_files", json::object(),
                      [&](CommandAnswer a) { second.set_value(a); });
  for (auto* answer : {&first, &second}) {
    auto result = answer->get_future().get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), "\"together\"");
  }
}

// command_changes_machine must agree with the table's effect flag for every entry, and the
// changing ones are listed in table order. Lookup is case-sensitive, and unknown names count as
// not changing.
TEST(CommandSurface, TheTableMarksExactlyTheChangingCommands) {
  std::vector<std::string_view> changing;
  for (const CommandSpec& spec : kCommandTable) {
    EXPECT_EQ(command_changes_machine(spec.name), spec.effect == Effect::kChangesMachine);
    if (command_changes_machine(spec.name)) changing.push_back(spec.name);
  }
  EXPECT_EQ(changing,
            (std::vector<std::string_view>{"trash_reviewed_files", "perform_care_action",
                                           "run_mission_action", "set_settings", "clear_history"}));
  EXPECT_EQ(kCommandTable.size(), 21u);
  EXPECT_FALSE(command_changes_machine("Run_Mission_Action"));
  EXPECT_FALSE(command_changes_machine("no_such_command"));
}

// A name present in kCommandTable but never registered is refused with the same sentence as an
// unknown name.
TEST(CommandSurface, UnregisteredCommandsAreUnknown) {
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  auto answer = call_and_wait(dispatcher, "get_today_orvane", json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Orvane has no command named \"get_today_orvane\".");
}

// register_commands wires the real commands to NoDesktop. The run_mission_action operation
// registered afterwards is the one that runs, as the "ran" answer shows. Arguments may be left out
// entirely, and an operation's JSON text is placed under "ok".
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
              R"({"error":"run_mission_action changes the machine, so it was not run; add --allow-changes to run it."})"},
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

// Every table command counts its calls, so the final count proves which lines reached an
// operation.
TEST(SessionLine, HostileLinesAreAnsweredWithoutRunningAnything) {
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  std::atomic<int> calls{0};
  for (const auto& spec : kCommandTable) {
    dispatcher.register_operation(spec.name, [&](const json&) {
      ++calls;
      return CommandAnswer(std::string("null"));
    });
  }
  const std::string not_json =
      R"({"error":"This request is not valid JSON; send {\"command\":NAME,\"args\":{...}}."})";
  const std::string too_deep =
      R"({"error":"This request nests deeper than 64 levels; send {\"command\":NAME,\"args\":{...}}."})";
  // Builds a request whose args hold "x" with depth nested arrays. The request object and args add
  // two more levels, so nested(62) is exactly 64 levels and nested(63) is 65.
  auto nested = [](int depth) {
    return R"({"command":"open_today_window","args":{"x":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
  };
  using namespace std::string_literals;
  struct Case {
    std::string line;
    std::string answer;
  };
  for (const Case& c : {
           Case{nested(80000), too_deep},
           Case{nested(63), too_deep},  // with the request object and args: 65 levels
           Case{R"({"command":"open_today_window"})"s + '\0' + "garbage", not_json},
           Case{"\0"s, not_json},
           Case{R"({"command":"open_today_window\u0000"})",
                R"({"error":"Orvane has no command named \"open_today_window\u0000\"."})"},
       }) {
    EXPECT_EQ(answer_request_line(dispatcher, c.line, false), c.answer) << c.line.substr(0, 60);
  }
  EXPECT_EQ(calls, 0);
  // Right at the bound, and brackets inside strings do not count.
  EXPECT_EQ(answer_request_line(dispatcher, nested(62), false), R"({"ok":null})");
  // The 100 brackets and the escaped quote sit inside the query string, so the depth stays at two
  // and the line runs.
  EXPECT_EQ(answer_request_line(dispatcher,
                                R"({"command":"route_ask_orvane","args":{"query":")" +
                                    std::string(100, '[') + R"(\"{{"}})",
                                false),
            R"({"ok":null})");
  // Only the two accepted lines reached operations: nested(62) and the query.
  EXPECT_EQ(calls, 2);
}

// Every command is stubbed, so only the allow-changes flag stands between these lines and "ran".
// The same line runs once the flag is set.
TEST(SessionLine, EachChangingCommandIsRefusedUnlessAllowed) {
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  for (const auto& spec : kCommandTable) {
    dispatcher.register_operation(
        spec.name, [](const json&) { return CommandAnswer(std::string("\"ran\"")); });
  }
  struct Case {
    const char* line;
    const char* refusal;
  };
  for (
      const Case& c : {
          Case{
              R"({"command":"run_mission_action","args":{"actionId":"a"}})",
              R"({"error":"run_mission_action changes the machine, so it was not run; add --allow-changes to run it."})"},
          Case{
              R"({"command":"trash_reviewed_files","args":{"ids":[]}})",
              R"({"error":"trash_reviewed_files changes the machine, so it was not run; add --allow-changes to run it."})"},
          Case{
              R"({"command":"perform_care_action","args":{"actionKind":"k","target":"t"}})",
              R"({"error":"perform_care_action changes the machine, so it was not run; add --allow-changes to run it."})"},
      }) {
    EXPECT_EQ(answer_request_line(dispatcher, c.line, false), c.refusal);
    EXPECT_EQ(answer_request_line(dispatcher, c.line, true), R"({"ok":"ran"})");
  }
}

}  // namespace
}  // namespace orvane
