// Care actions against fake osascript, open and killall scripts that record how they were started.

#include "shell/app_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell/blocking_call.h"
#include "shell/command_registry.h"
#include "test_support.h"

namespace orvane {
namespace {

using std::chrono::nanoseconds;
using testing::ScopedEnv;
using testing::ScratchFolder;

// The exact refusal sentence for a target outside the allowed list. It is compared word for word,
// both from platform_perform_care_action and from ensure_allowed_app_target.
constexpr const char* kNotAllowed = "Orvane will not control that application yet.";
// The exact refusal sentence for an action kind that is not recognised, whatever the target.
constexpr const char* kUnknownKind = "Orvane does not know how to perform that care action yet.";

// Builds the failure expected when the restart check says the application is still running. For
// "Firefox" it gives "Firefox is still running, possibly waiting for you to save work. It was not
// forced to quit."
std::string still_running(const std::string& target) {
  return target +
         " is still running, possibly waiting for you to save work. It was not forced to quit.";
}

// A folder of fake tools, alone on the search path. Each call adds one line to the log: the
// tool's name and its arguments, separated by " | ".
class FakeTools {
 public:
  // Every tool starts as a script that only records its call and exits 0, so a test replaces just
  // the tools whose behaviour matters to it.
  FakeTools() {
    for (const char* name : {"osascript", "open", "killall"}) set(name, "exit 0\n");
  }
  // Replaces a tool's behaviour with an sh script body (after the recording line).
  void set(const std::string& name, const std::string& body) const {
    // The script's first line appends the call to the log: the name, then " | " before each
    // argument, then a newline. Running `open -a Firefox` therefore appends "open | -a | Firefox".
    // The given body runs after the recording, so even a failing fake leaves its line.
    tools_.write(name,
                 "#!/bin/sh\n{ printf '%s' '" + name +
                     "'; for a in \"$@\"; do printf ' | %s' \"$a\"; done; echo; } >> '" + log() +
                     "'\n" + body,
                 true);
  }
  std::string log() const { return scratch_.path() + "/calls"; }
  // Reads the log back one call per line. When nothing has been called, or a test has removed the
  // log, the stream does not open and the list is empty.
  std::vector<std::string> calls() const {
    std::ifstream in(log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The folder the fake tools live in, which tests use to delete a fake or change its mode.
  const std::string& path() const { return tools_.path(); }
  const std::string& scratch() const { return scratch_.path(); }

 private:
  ScratchFolder tools_;
  // Holds the log, and serves as PATH, so a tool name cannot reach a real program found through
  // the search path.
  ScratchFolder scratch_;  // the log, and an empty search path
  // These members must stay below both folders: members are built in declaration order, and these
  // read the folders' paths. ORVANE_TOOLS_DIR points the code at the fakes, while PATH points only
  // at the scratch folder.
  ScopedEnv tools_dir_{"ORVANE_TOOLS_DIR", tools_.path().c_str()};
  ScopedEnv path_{"PATH", scratch_.path().c_str()};
};

class AppControl : public ::testing::Test {
 protected:
  // Passes a pause callback that only records each requested duration. A restart's wait is
  // therefore checked as a value and costs no real time.
  Result<std::string> perform(std::string_view kind, std::string_view target) {
    return platform_perform_care_action(kind, target,
                                        [this](nanoseconds time) { pauses.push_back(time); });
  }
  // A failed ASSERT here returns only from this helper, not from the test. The streamed value
  // shows the unexpected success.
  void expect_failure(const Result<std::string>& result, const std::string& sentence) {
    ASSERT_FALSE(result) << result.value();
    EXPECT_EQ(result.error(), sentence);
  }
  void expect_answer(const Result<std::string>& result, const std::string& sentence) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), sentence);
  }

  FakeTools tools;
  std::vector<nanoseconds> pauses;
};

// Backslashes are doubled first, then each quote gets a backslash. For the input \" doubling gives
// \\" and quoting gives \\\", as the fourth case expects; in the opposite order the quote's new
// backslash would be doubled too. Non-ASCII bytes, single quotes and newlines pass through
// unchanged.
TEST(EscapeApplescript, DoublesBackslashesBeforeEscapingQuotes) {
  struct Case {
    std::string text, escaped;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"Google Chrome", "Google Chrome"},
           Case{"a\"b", "a\\\"b"},
           Case{"a\\b", "a\\\\b"},
           Case{"\\\"", "\\\\\\\""},  // a quote's new backslash is not doubled
           Case{"\"\\", "\\\"\\\\"},
           Case{"caf\xc3\xa9 'x'\n", "caf\xc3\xa9 'x'\n"},
       }) {
    EXPECT_EQ(escape_applescript(c.text), c.escaped) << c.text;
  }
}

TEST_F(AppControl, QuitScriptHoldsTheEscapedNameAndTheMessageTheNameAsGiven) {
  // osascript fails with status 3 rather than 1, so any non-zero status counts as failure.
  tools.set("osascript", "exit 3\n");
  // Called directly, without the allowed-target check, so any name can reach the script.
  auto quit = quit_application("Odd \"Name\" \\ App");
  ASSERT_FALSE(quit);
  EXPECT_EQ(quit.error(), "Could not ask Odd \"Name\" \\ App to quit.");
  EXPECT_EQ(tools.calls(), std::vector<std::string>{
                               "osascript | -e | tell application \"Odd \\\"Name\\\" \\\\ App\" "
                               "to quit"});
}

// Every refused target differs from an allowed name only by case, spaces, a newline, a near name,
// or an appended script. None of them may start a tool or request a pause.
TEST_F(AppControl, OnlyAllowedTargetsAreControlledAndOthersStartNothing) {
  for (const char* kind : {"quitApp", "restartApp"}) {
    for (const char* target :
         {"safari", "Safari ", " Safari", "SAFARI", "", "Google chrome", "Chromium", "Finder",
          "Firefox\n", "Safari\"; do shell script \"rm -rf ~\""}) {
      // The brackets make leading and trailing spaces, and an empty target, visible in the failure
      // output.
      SCOPED_TRACE(std::string(kind) + " [" + target + "]");
      expect_failure(perform(kind, target), kNotAllowed);
    }
  }
  EXPECT_TRUE(tools.calls().empty());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(ensure_allowed_app_target("safari").error(), kNotAllowed);
  for (const char* target : {"Safari", "Firefox", "Google Chrome", "Microsoft Edge"})
    EXPECT_TRUE(ensure_allowed_app_target(target)) << target;
}

// The Linux layout has its own allowed list: Safari and lowercase names are refused, while
// Chromium, Brave and GNOME Web are accepted. The quit request still goes to the tool named
// osascript, with the same script form.
TEST_F(AppControl, TheLinuxLayoutControlsTheBrowsersItsReportNames) {
  testing::ScopedLayout linux_layout(platform::Layout::kLinux);
  for (const char* target : {"Chromium", "Brave", "GNOME Web", "Firefox", "Google Chrome"})
    EXPECT_TRUE(ensure_allowed_app_target(target)) << target;
  for (const char* target : {"Safari", "chromium", "Epiphany", "Finder", ""})
    EXPECT_EQ(ensure_allowed_app_target(target).error(), kNotAllowed) << target;
  expect_answer(perform("quitApp", "GNOME Web"), "GNOME Web has been asked to quit.");
  EXPECT_EQ(tools.calls(),
            std::vector<std::string>{"osascript | -e | tell application \"GNOME Web\" to quit"});
}

// Quitting requests no pause, and each target produces exactly one recorded call, in request
// order.
TEST_F(AppControl, QuitAsksEachAllowedBrowserOnce) {
  for (const char* target : {"Safari", "Firefox", "Google Chrome", "Microsoft Edge"}) {
    expect_answer(perform("quitApp", target), std::string(target) + " has been asked to quit.");
  }
  EXPECT_EQ(tools.calls(), (std::vector<std::string>{
                               "osascript | -e | tell application \"Safari\" to quit",
                               "osascript | -e | tell application \"Firefox\" to quit",
                               "osascript | -e | tell application \"Google Chrome\" to quit",
                               "osascript | -e | tell application \"Microsoft Edge\" to quit",
                           }));
  EXPECT_TRUE(pauses.empty());
}

// Kinds match exactly and case-sensitively, so a stray space or newline is refused. "none" and
// "wait" are not performable kinds, even though impacts use "none" as their action_kind.
TEST_F(AppControl, UnknownKindsStartNothing) {
  for (const char* kind : {"quitapp", "QuitApp", "restartfinder", "openStorageSettings ", "",
                           "wait", "none", "restartApp\n"}) {
    SCOPED_TRACE(kind);
    expect_failure(perform(kind, "Safari"), kUnknownKind);
  }
  EXPECT_TRUE(tools.calls().empty());
}

// A restart sends the quit request, waits once, and then asks whether the application is running.
// It reopens with open -a only when the check exits 0 and its output, trimmed of white space
// (Unicode spaces included), is exactly "false".
TEST_F(AppControl, RestartReopensOnlyWhenTheCheckAnswersFalse) {
  struct Case {
    // Escapes such as \\n reach printf as \n, so printf itself writes the newline or the raw
    // bytes.
    std::string printed;  // printf format of the check's standard output
    int status;           // the check's exit status
    bool reopened;
  };
  const std::vector<Case> cases = {
      {"false\\n", 0, true},
      {"  false \\r\\n", 0, true},
      {"\\302\\240false\\342\\200\\203\\n", 0, true},  // no-break and em spaces
      {"false", 0, true},
      {"true\\n", 0, false},
      {"false\\n", 1, false},
      {"False\\n", 0, false},
      {"\\377false\\n", 0, false},  // an invalid byte becomes U+FFFD, not white space
      {"false\\377", 0, false},
      {"", 0, false},
      {"false\\nfalse\\n", 0, false},
      {"fal se\\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed + " exit " + std::to_string(c.status));
    // Removing the log and clearing the pauses keeps each case's expectations to its own calls.
    std::remove(tools.log().c_str());
    pauses.clear();
    // The fake prints the case's text only when its second argument, the -e script, ends in " is
    // running". The quit request matches no pattern and exits 0 after recording.
    tools.set("osascript", "case \"$2\" in *' is running') printf '" + c.printed + "'; exit " +
                               std::to_string(c.status) + ";; esac\n");
    auto answer = perform("restartApp", "Firefox");
    std::vector<std::string> expected = {
        "osascript | -e | tell application \"Firefox\" to quit",
        "osascript | -e | application \"Firefox\" is running",
    };
    if (c.reopened) {
      expect_answer(answer, "Firefox has been restarted.");
      expected.push_back("open | -a | Firefox");
    } else {
      expect_failure(answer, still_running("Firefox"));
    }
    EXPECT_EQ(tools.calls(), expected);
    // Every case, reopened or not, expects exactly one pause of 1200 ms between the quit request
    // and the check.
    EXPECT_EQ(pauses, std::vector<nanoseconds>{std::chrono::milliseconds(1200)});
  }
}

TEST_F(AppControl, RestartStopsAtTheFirstFailingStep) {
  // The quit request fails: nothing is checked or waited for.
  tools.set("osascript", "exit 1\n");
  // A failed quit request ends the restart before the pause and before the check.
  expect_failure(perform("restartApp", "Google Chrome"), "Could not ask Google Chrome to quit.");
  EXPECT_EQ(tools.calls().size(), 1u);
  EXPECT_TRUE(pauses.empty());

  // The application has gone but cannot be opened again.
  tools.set("osascript", "case \"$2\" in *' is running') echo false;; esac\n");
  tools.set("open", "exit 1\n");
  expect_failure(perform("restartApp", "Microsoft Edge"), "Could not open Microsoft Edge.");
  EXPECT_EQ(tools.calls().back(), "open | -a | Microsoft Edge");

  // The check cannot be started: its error alone is the answer. The quit request takes the fake
  // away, and the search path holds nothing else.
  tools.set("osascript", "/bin/rm \"$0\"\n");
  expect_failure(perform("restartApp", "Safari"), "No such file or directory");
  EXPECT_EQ(tools.calls().back(), "osascript | -e | tell application \"Safari\" to quit");
}

// The target is ignored and killall is always asked for Finder. A non-zero exit and death by a
// signal give the same failure sentence.
TEST_F(AppControl, FinderRestartIgnoresTheTarget) {
  expect_answer(perform("restartFinder", ""), "Finder has been restarted.");
  expect_answer(perform("restartFinder", "Safari"), "Finder has been restarted.");
  EXPECT_EQ(tools.calls(), (std::vector<std::string>{"killall | Finder", "killall | Finder"}));
  tools.set("killall", "exit 1\n");
  expect_failure(perform("restartFinder", ""), "Could not restart Finder.");
  // $$ is the script's own shell, so the fake ends by a signal instead of an exit status.
  tools.set("killall", "kill -TERM $$\n");  // ended by a signal
  expect_failure(perform("restartFinder", ""), "Could not restart Finder.");
}

// The file manager's name comes from the layout. When the name begins a sentence it is capitalised
// ("The file manager has been restarted."), but not in the middle of one.
TEST_F(AppControl, UnderTheLinuxLayoutTheSentencesUseTheDesktopsWords) {
  struct Case {
    std::string file_manager;
    std::string restarted, failed;
  };
  for (const Case& c : {Case{"Files", "Files has been restarted.", "Could not restart Files."},
                        Case{"the file manager", "The file manager has been restarted.",
                             "Could not restart the file manager."}}) {
    testing::ScopedLayout linux_layout(platform::Layout::kLinux, c.file_manager);
    tools.set("killall", "exit 0\n");
    expect_answer(perform("restartFinder", ""), c.restarted);
    tools.set("killall", "exit 1\n");
    expect_failure(perform("restartFinder", ""), c.failed);
  }
  testing::ScopedLayout linux_layout(platform::Layout::kLinux);
  // Under the Linux layout, the storage action's failure names "Settings" rather than "System
  // Settings".
  tools.set("open", "exit 1\n");
  expect_failure(perform("openStorageSettings", ""), "Could not open Settings.");
  // The tool is still asked for Finder, the name it knows the file manager by.
  EXPECT_EQ(tools.calls().front(), "killall | Finder");
}

// The storage URL is opened first, and open -b with the settings bundle runs only if that fails.
// runs is how many open calls are expected, so a failing fallback after a successful first try is
// never reached. The failure names System Settings only when both attempts fail.
TEST_F(AppControl, StorageSettingsFallBackToSystemSettings) {
  struct Case {
    int storage_status, settings_status;
    std::string failure;  // empty: success
    size_t runs;
  };
  for (const Case& c : {Case{0, 0, "", 1}, Case{0, 1, "", 1}, Case{1, 0, "", 2},
                        Case{1, 1, "Could not open System Settings.", 2}}) {
    SCOPED_TRACE(std::to_string(c.storage_status) + " " + std::to_string(c.settings_status));
    std::remove(tools.log().c_str());
    // The fake tells the fallback apart by its first argument being -b, and exits with that case's
    // status.
    tools.set("open", "if [ \"$1\" = -b ]; then exit " + std::to_string(c.settings_status) +
                          "; fi; exit " + std::to_string(c.storage_status) + "\n");
    auto answer = perform("openStorageSettings", "");
    if (c.failure.empty())
      expect_answer(answer, "Storage Settings has been opened.");
    else
      expect_failure(answer, c.failure);
    std::vector<std::string> expected = {
        "open | x-apple.systempreferences:com.apple.settings.Storage",
        "open | -b | com.apple.systempreferences"};
    // Truncates the two possible calls to the runs made, so {0, 0} expects only the URL call.
    expected.resize(c.runs);
    EXPECT_EQ(tools.calls(), expected);
  }
}

// With the fakes removed and PATH holding no tools, starting fails. The sentence then gains ": "
// and the system's reason.
TEST_F(AppControl, ToolsThatCannotBeStartedGiveTheSystemsReason) {
  for (const char* name : {"osascript", "open", "killall"})
    std::remove((tools.path() + "/" + name).c_str());
  expect_failure(perform("quitApp", "Safari"),
                 "Could not ask Safari to quit: No such file or directory");
  expect_failure(perform("restartFinder", ""),
                 "Could not restart Finder: No such file or directory");
  expect_failure(perform("openStorageSettings", ""),
                 "Could not open System Settings: No such file or directory");
  EXPECT_EQ(open_application("Firefox").error(),
            "Could not open Firefox: No such file or directory");
  tools.set("open", "");
  // Found, but not executable: that is the reason given.
  ::chmod((tools.path() + "/open").c_str(), 0644);
  EXPECT_EQ(open_application("Firefox").error(), "Could not open Firefox: Permission denied");
}

// The fake writes to standard output and copies its standard input into a file. Nothing reaches
// the test's captured output, and the copied file exists but is empty, so the tool's input ends at
// once.
TEST_F(AppControl, ToolsNeitherReadOurInputNorWriteToOurOutput) {
  tools.set("killall", "echo noise; /bin/cat > '" + tools.scratch() + "/input'\n");
  ::testing::internal::CaptureStdout();
  auto answer = perform("restartFinder", "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  expect_answer(answer, "Finder has been restarted.");
  std::ifstream input(tools.scratch() + "/input");
  EXPECT_TRUE(input.good());
  EXPECT_EQ(input.peek(), std::ifstream::traits_type::eof());
}

// Runs the built program as a session with two JSON requests. Its standard output holds only the
// JSON answers, one per line, while the tools' output and error text all appear on the session's
// standard error, in call order. ORVANE_PLATFORM fixes the layout, so the macOS sentences apply.
TEST_F(AppControl, ASessionsOutputCarriesOnlyItsAnswers) {
  tools.set("killall", "echo noise; echo more noise >&2\n");
  tools.set("osascript", "echo chatter\n");
  ScratchFolder requests;
  ScopedEnv layout{"ORVANE_PLATFORM", "macos"};
  requests.write(
      "lines",
      R"({"command":"perform_care_action","args":{"actionKind":"restartFinder","target":""}})"
      "\n"
      R"({"command":"perform_care_action","args":{"actionKind":"quitApp","target":"Firefox"}})"
      "\n");
  auto session =
      run_process(ORVANE_BINARY, {"session", "--allow-changes"}, requests.path() + "/lines");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->exit_status, 0);
  EXPECT_EQ(
      session->standard_output,
      "{\"ok\":\"Finder has been restarted.\"}\n{\"ok\":\"Firefox has been asked to quit.\"}\n");
  EXPECT_EQ(session->standard_error, "noise\nmore noise\nchatter\n");
}

// A desktop with no windows or status items that accepts every event. It is enough to register the
// commands without a real desktop.
class NoDesktop final : public Desktop {
 public:
  AppWindow* find_window(std::string_view) override { return nullptr; }
  StatusItem* find_status_item(std::string_view) override { return nullptr; }
  Status send_event(std::string_view) override { return Done{}; }
};

// Through the dispatcher, a success value is the sentence encoded as a JSON string, quotes
// included, while a refusal's error is the plain sentence. Only the successful call reaches a
// tool.
TEST_F(AppControl, CommandAnswersWithTheSentenceAsJson) {
  WorkerPool pool(1);
  CommandDispatcher dispatcher(pool);
  NoDesktop desktop;
  register_commands(dispatcher, desktop);
  auto call = [&](const char* kind, const char* target) {
    return call_and_wait(dispatcher, "perform_care_action",
                         {{"actionKind", kind}, {"target", target}});
  };
  auto done = call("restartFinder", "");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done.value(), "\"Finder has been restarted.\"");
  auto refused = call("quitApp", "safari");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kNotAllowed);
  EXPECT_EQ(tools.calls(), std::vector<std::string>{"killall | Finder"});
}

}  // namespace
}  // namespace orvane
