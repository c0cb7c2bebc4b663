// The orvane program itself, started as a user would start it.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

class CommandLine : public ::testing::Test {
 protected:
  // Runs the program with these arguments and the file at input as its standard input; if it
  // cannot be run at all, the failure is recorded and a default ProcessOutput is returned, so the
  // test's own checks then fail on its fields.
  ProcessOutput orvane(const std::vector<std::string>& args,
                       const std::string& input = "/dev/null") {
    auto output = run_process(ORVANE_BINARY, args, input);
    EXPECT_TRUE(output) << output.error();
    return output ? output.value() : ProcessOutput{};
  }

  // Declared before the variables that read its path, because members are built in declaration
  // order and tools_dir and path call tools.path() while being built.
  testing::RecordedMacTools tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  // PATH names only a folder that does not exist, so a tool missing from the recorded set cannot
  // be found on the machine; removing top therefore gives No such file or directory.
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
  ScopedEnv user{"USER", "alex"};
  // The recorded outputs are a Mac's, so the program reads them as the macOS layout does.
  ScopedEnv mac_layout{"ORVANE_PLATFORM", "macos"};
  // No display: the desktop app falls back to the text report.
  ScopedEnv display{"DISPLAY", nullptr};
  // Both display variables are cleared, so the fallback holds whichever one the host has set.
  ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
};

// Each rejected value stops all four ways of starting with status 2, an empty standard output and
// one sentence; Linux and the leading space show the value is matched exactly, with no case
// folding and no trimming.
TEST_F(CommandLine, UnknownLayoutStopsTheAppAndEveryCommandBeforeTheyStart) {
  for (const char* value : {"windows", "Linux", " macos"}) {
    ScopedEnv layout("ORVANE_PLATFORM", value);
    // No arguments is the desktop app's own start.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--show", "today"},
                                                 {"report"},
                                                 {"invoke", "open_today_window"}}) {
      const ProcessOutput output = orvane(args);
      EXPECT_EQ(output.exit_status, 2) << value;
      EXPECT_EQ(output.standard_output, "") << value;
      EXPECT_EQ(output.standard_error, "orvane: ORVANE_PLATFORM must be \"macos\" or \"linux\".\n")
          << value;
    }
  }
  // The accepted values, the empty one among them, let a command run to its normal answer.
  for (const char* value : {"macos", "linux", ""}) {
    ScopedEnv layout("ORVANE_PLATFORM", value);
    EXPECT_EQ(orvane({"invoke", "open_today_window"}).exit_status, 0) << value;
  }
}

// Success prints the JSON result null on its own line; any argument fault is status 1, one
// sentence on standard error and nothing on standard output.
TEST_F(CommandLine, InvokeAnswersOrFailsWithTheSentence) {
  const std::string tray = R"({"healthState":"x","flowRemainingLabel":"","systemScore":)";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  for (const Case& c : {
           // 255 is the top of the range; 256 just above it and the fraction 87.5 both fail with
           // the same sentence.
           Case{{"invoke", "update_tray_score", tray + "255}"}, 0, "null\n", ""},
           Case{{"invoke", "open_today_window"}, 0, "null\n", ""},
           Case{{"invoke", "update_tray_score", tray + "256}"},
                1,
                "",
                "Command update_tray_score needs \"systemScore\" to be a whole number from 0 to "
                "255.\n"},
           Case{{"invoke", "update_tray_score", tray + "87.5}"},
                1,
                "",
                "Command update_tray_score needs \"systemScore\" to be a whole number from 0 to "
                "255.\n"},
           Case{{"invoke", "preview_mission_action", "{}"},
                1,
                "",
                "Command preview_mission_action is missing the argument \"actionId\".\n"},
           Case{{"invoke", "open_today_window", "{not json"},
                1,
                "",
                "The arguments for open_today_window are not valid JSON.\n"},
           Case{{"invoke", "open_today_window", "[]"},
                1,
                "",
                "Command open_today_window needs its arguments as a JSON object.\n"},
           Case{{"invoke", "open_today_window", "{\"a\":" + std::string(100000, '[') + "}"},
                1,
                "",
                "The arguments for open_today_window nest deeper than 64 levels.\n"},
           Case{{"invoke", "--allow-changes", "open_today_window", "{}"}, 0, "null\n", ""},
       }) {
    // The 100000 opening brackets are never closed, yet the depth sentence is reported rather than
    // the JSON one, so the limit of 64 levels is hit while reading, before the unfinished text is
    // noticed. The last case puts --allow-changes before the name and still succeeds.
    const ProcessOutput out = orvane(c.args);
    EXPECT_EQ(out.exit_status, c.status) << c.args[1];
    EXPECT_EQ(out.standard_output, c.out) << c.args[1];
    EXPECT_EQ(out.standard_error, c.err) << c.args[1];
  }
}

// Each malformed start, such as invoke with no command or snapshot with an extra word, exits 2
// with an orvane: prefix and nothing on standard output.
TEST_F(CommandLine, UsageVersionAndUnknownOptions) {
  EXPECT_EQ(orvane({"--version"}).standard_output, "Orvane 0.2.0\n");
  const ProcessOutput help = orvane({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.standard_output.find("orvane session [--allow-changes]"), std::string::npos);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--frobnicate"},
                                             {"invoke"},
                                             {"report", "--yaml"},
                                             {"session", "--allow"},
                                             {"snapshot", "x"}}) {
    const ProcessOutput out = orvane(args);
    EXPECT_EQ(out.exit_status, 2) << args[0];
    EXPECT_TRUE(out.standard_error.starts_with("orvane: ")) << out.standard_error;
    EXPECT_EQ(out.standard_output, "");
  }
}

// Option faults come first: a missing or wrong --show value, a repeated --show or --automation, or
// a command after the desktop options, each status 2. Valid desktop starts follow; without a
// display they print the notice and the report with status 0.
TEST_F(CommandLine, DesktopOptionsAreCheckedThenFallBackToTheReportWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    const char* first_error_line;
  };
  for (const Case& c : {
           Case{{"--show"}, "orvane: --show needs today or quick."},
           Case{{"--show", "tomorrow"}, "orvane: --show takes today or quick, not tomorrow."},
           Case{{"--show", "today", "--show", "quick"},
                "orvane: unknown command or option --show."},
           Case{{"--automation", "--automation"},
                "orvane: unknown command or option --automation."},
           Case{{"--show", "quick", "report"}, "orvane: unknown command or option report."},
       }) {
    const ProcessOutput out = orvane(c.args);
    EXPECT_EQ(out.exit_status, 2) << c.first_error_line;
    // Only standard error's first line is compared, so text printed after the sentence does not
    // affect the check.
    EXPECT_EQ(out.standard_error.substr(0, out.standard_error.find('\n')), c.first_error_line);
    EXPECT_EQ(out.standard_output, "");
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--show", "today"}, {"--automation", "--show", "quick"}, {"--automation"}}) {
    const ProcessOutput out = orvane(args);
    EXPECT_EQ(out.exit_status, 0) << args[0];
    EXPECT_EQ(out.standard_error,
              "Orvane: no desktop window in this environment; printing today's report instead.\n");
    EXPECT_NE(out.standard_output.find("Google Chrome"), std::string::npos) << args[0];
  }
}

// Five request lines give four answers: the blank line gets none, the bad line and the refused
// command each get an error object, and the last request is answered although it has no args
// member.
TEST_F(CommandLine, SessionAnswersEachLineInOrderAndGoesOnAfterErrors) {
  ScratchFolder scratch;
  scratch.write("requests",
                "{\"command\":\"open_quick_checkin\",\"args\":{}}\n"
                "this is not json\n"
                "\n"
                "{\"command\":\"perform_care_action\",\"args\":{\"actionKind\":\"quitApp\","
                "\"target\":\"Safari\"}}\n"
                "{\"command\":\"get_today_orvane\"}\n");
  const ProcessOutput out = orvane({"session"}, scratch.path() + "/requests");
  EXPECT_EQ(out.exit_status, 0);
  std::vector<std::string> lines;
  std::istringstream stream(out.standard_output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << out.standard_output;
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_TRUE(lines[1].starts_with(R"({"error":"This request is not valid JSON)")) << lines[1];
  EXPECT_EQ(lines[2],
            R"({"error":"perform_care_action changes the machine, so it was not run; add )"
            R"(--allow-changes to run it."})");
  const auto report = nlohmann::json::parse(lines[3]);
  EXPECT_EQ(report["ok"]["platform"], "macOS");
}

TEST_F(CommandLine, ReportAndSnapshotFromRecordedTools) {
  const ProcessOutput json = orvane({"report", "--json"});
  ASSERT_EQ(json.exit_status, 0) << json.standard_error;
  const ProcessOutput invoked = orvane({"invoke", "get_today_orvane"});
  ASSERT_EQ(invoked.exit_status, 0) << invoked.standard_error;
  // Two samples differ only in their time stamps.
  auto without_time = [](const std::string& text) {
    auto report = nlohmann::json::parse(text);
    report.erase("collectedAt");
    report["focusPrediction"].erase("lastUpdated");
    return report;
  };
  EXPECT_EQ(without_time(json.standard_output), without_time(invoked.standard_output));

  const ProcessOutput text = orvane({"report"});
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_NE(text.standard_output.find("Google Chrome"), std::string::npos) << text.standard_output;

  // With no arguments the desktop app starts and falls back to the text report, writing its notice
  // on standard error.
  const ProcessOutput plain = orvane({});
  EXPECT_EQ(plain.exit_status, 0);
  // The same report, apart from the sampling time in the first line.
  auto after_first_line = [](const std::string& report) {
    // The remainder starts at the first newline itself, so reports whose first lines differ
    // compare equal on the rest.
    return report.substr(report.find('\n'));
  };
  EXPECT_TRUE(plain.standard_output.starts_with("Orvane Today (macOS, 20"))
      << plain.standard_output;
  EXPECT_EQ(after_first_line(plain.standard_output), after_first_line(text.standard_output));
  EXPECT_NE(plain.standard_error, "");

  const ProcessOutput snapshot = orvane({"snapshot"});
  ASSERT_EQ(snapshot.exit_status, 0) << snapshot.standard_error;
  EXPECT_EQ(nlohmann::json::parse(snapshot.standard_output)["memory_total_bytes"], 17179869184u);

  // The linux layout names its own system; the JSON record keeps its platform.
  ScopedEnv linux_layout("ORVANE_PLATFORM", "linux");
  // Set late and held to the end of the test, so only this last report reads the Linux layout.
  const ProcessOutput linux_text = orvane({"report"});
  ASSERT_EQ(linux_text.exit_status, 0) << linux_text.standard_error;
  EXPECT_TRUE(linux_text.standard_output.starts_with("Orvane Today (Linux, 20"))
      << linux_text.standard_output;
}

// Removing top makes sampling fail: snapshot gives the runner's sentence as it stands, while
// report and invoke get_today_orvane put the same lead-in sentence before it, all with status 1.
TEST_F(CommandLine, FailedSamplingIsOneSentenceAndStatusOne) {
  tools.remove("top");
  const ProcessOutput snapshot = orvane({"snapshot"});
  EXPECT_EQ(snapshot.exit_status, 1);
  EXPECT_EQ(snapshot.standard_error, "Could not run top: No such file or directory\n");
  const ProcessOutput report = orvane({"report", "--json"});
  EXPECT_EQ(report.exit_status, 1);
  EXPECT_EQ(report.standard_error,
            "Orvane could not read your local system data yet. Could not run top: No such file or "
            "directory\n");
  const ProcessOutput invoked = orvane({"invoke", "get_today_orvane", "{}"});
  EXPECT_EQ(invoked.standard_error, report.standard_error);
}

// For each changing command invoke refuses with status 1 and the sentence on standard error, while
// session answers the same refusal as an error object and still ends with status 0.
TEST_F(CommandLine, InvokeAndSessionRefuseEachChangingCommandWithoutTheFlag) {
  ScratchFolder scratch;
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"run_mission_action", R"({"actionId":"storage-recovery:no-such-action"})"},
           {"trash_reviewed_files", R"({"ids":[]})"},
           {"perform_care_action", R"({"actionKind":"no-such-kind","target":""})"},
       }) {
    const std::string refusal =
        name + " changes the machine, so it was not run; add --allow-changes to run it.";
    const ProcessOutput invoked = orvane({"invoke", name, args});
    EXPECT_EQ(invoked.exit_status, 1) << name;
    EXPECT_EQ(invoked.standard_output, "");
    EXPECT_EQ(invoked.standard_error, refusal + "\n");

    scratch.write("request", R"({"command":")" + name + R"(","args":)" + args + "}\n");
    const ProcessOutput session = orvane({"session"}, scratch.path() + "/request");
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_EQ(session.standard_output, R"({"error":")" + refusal + "\"}\n");

    // With the flag the gate lets the command through to its own checks.
    const ProcessOutput allowed = orvane({"invoke", "--allow-changes", name, args});
    // Only the absence of the refusal is checked; what the command does next depends on its own
    // argument checks.
    EXPECT_EQ(allowed.standard_error.find("--allow-changes"), std::string::npos) << name;
    const ProcessOutput allowed_session =
        orvane({"session", "--allow-changes"}, scratch.path() + "/request");
    EXPECT_EQ(allowed_session.standard_output.find("--allow-changes"), std::string::npos) << name;
  }
}

// Three hostile lines each get their own error object and the ordinary request after them is still
// answered, with nothing on standard error.
TEST_F(CommandLine, SessionAnswersHostileLinesAndGoesOn) {
  ScratchFolder scratch;
  using namespace std::string_literals;
  scratch.write("requests", R"({"command":"open_today_window","args":)" + std::string(100000, '[') +
                                std::string(100000, ']') + "}\n" +
                                R"({"command":"open_today_window"})"s + '\0' + "garbage\n" +
                                std::string(5 * 1024 * 1024, ' ') + "\n" +
                                R"({"command":"open_quick_checkin"})" + "\n");
  const ProcessOutput out = orvane({"session"}, scratch.path() + "/requests");
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_EQ(out.standard_error, "");
  // The NUL case shows the line is judged whole, not cut at the NUL; the line of spaces gets the
  // length sentence, not the JSON one, so the 4 MB limit comes before parsing.
  EXPECT_EQ(
      out.standard_output,
      R"({"error":"This request nests deeper than 64 levels; send {\"command\":NAME,\"args\":{...}}."})"
      "\n"
      R"({"error":"This request is not valid JSON; send {\"command\":NAME,\"args\":{...}}."})"
      "\n"
      R"({"error":"This request is longer than 4 MB, so it was not read."})"
      "\n"
      R"({"ok":null})"
      "\n");
}

// A failed write is status 1 and one sentence for every command that prints: /dev/full fails each
// write with no space left, and a closed standard output gives a bad descriptor.
TEST_F(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
  ScratchFolder scratch;
  scratch.write("request", "{\"command\":\"open_today_window\"}\n");
  const std::string full = "Could not write to standard output: No space left on device\n";
  const std::string closed = "Could not write to standard output: Bad file descriptor\n";
  struct Case {
    std::vector<std::string> args;
    std::string output_path;  // empty: standard output closed
    std::string error;
  };
  for (const Case& c : {
           Case{{"report", "--json"}, "/dev/full", full},
           Case{{"report"}, "/dev/full", full},
           Case{{"snapshot"}, "/dev/full", full},
           Case{{"session"}, "/dev/full", full},
           Case{{"invoke", "open_today_window"}, "/dev/full", full},
           Case{{"--version"}, "/dev/full", full},
           Case{{"snapshot"}, "", closed},
           Case{{"report", "--json"}, "", closed},
           Case{{"session"}, "", closed},
       }) {
    const testing::RedirectedRun run = testing::run_with_output_to(
        ORVANE_BINARY, c.args, c.output_path, scratch.path() + "/request");
    EXPECT_EQ(run.exit_status, 1) << c.args[0] << " " << c.output_path;
    EXPECT_EQ(run.standard_error, c.error) << c.args[0] << " " << c.output_path;
  }
}

// A fake ps adds one process whose name carries terminal escapes, a bell and the UTF-8 form of the
// C1 introducer; the text report must show them as visible escapes, while the JSON keeps the name
// byte for byte.
TEST_F(CommandLine, ProcessNamesCannotSteerTheTerminal) {
  const std::string evil =
      "Evil\x1b[2J\x1b]0;owned\x07\xc2\x9b"
      "31m";
  // The added line has pid 730 and an rss column of 2048000, which the report shows as 2.0 GB RAM.
  tools.replace("ps", "/bin/cat '" + std::string(ORVANE_FIXTURES_DIR) +
                          "/macos/ps.txt'\nprintf '  730 2048000  20.0    45:00 alex "
                          "/Applications/Evil.app/Contents/MacOS/" +
                          evil + "\\n'\n");
  const ProcessOutput text = orvane({"report"});
  ASSERT_EQ(text.exit_status, 0) << text.standard_error;
  EXPECT_NE(text.standard_output.find("  Evil\\x1b[2J\\x1b]0;owned\\x07\\u009b31m: 2.0 GB RAM"),
            std::string::npos)
      << text.standard_output;
  // Bytes from 0x80 up pass this check so that UTF-8 text can appear, which is why the C1
  // introducer is checked on its own below.
  for (char c : text.standard_output) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE((byte >= 0x20 && byte != 0x7f) || byte == '\n') << static_cast<int>(byte);
  }
  EXPECT_EQ(text.standard_output.find("\xc2\x9b"), std::string::npos);
  // The JSON keeps the name as it is.
  const ProcessOutput json = orvane({"report", "--json"});
  ASSERT_EQ(json.exit_status, 0) << json.standard_error;
  const auto parsed = nlohmann::json::parse(json.standard_output);
  std::vector<std::string> names;
  for (const auto& application : parsed["topApplications"]) names.push_back(application["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), evil), names.end());
}

// Stricter than the report check: every byte of standard error must be printable ASCII or a
// newline, so the non-UTF-8 byte 0xff must appear as text too. invoke's sentences lack the orvane:
// prefix.
TEST_F(CommandLine, TypedTextCannotSteerTheTerminalFromTheErrorStream) {
  // A title change, a C1 control sequence introducer and a byte that is not UTF-8.
  const std::string evil = "x\x1b]0;T\x07\xc2\x9b\xff";
  const std::string shown = "x\\x1b]0;T\\x07\\u009b\\xff";
  struct Case {
    std::vector<std::string> args;
    std::string first_error_line;
  };
  for (const Case& c : {
           Case{{"--show", evil}, "orvane: --show takes today or quick, not " + shown + "."},
           Case{{evil}, "orvane: unknown command or option " + shown + "."},
           Case{{"--automation", evil}, "orvane: unknown command or option " + shown + "."},
           Case{{"session", evil}, "orvane: unknown session option " + shown + "."},
           Case{{"invoke", evil}, "Orvane has no command named \"" + shown + "\"."},
           Case{{"invoke", evil, "{"}, "The arguments for " + shown + " are not valid JSON."},
       }) {
    const ProcessOutput out = orvane(c.args);
    // Only a non-zero status is required, since option errors exit 2 and invoke errors exit 1.
    EXPECT_NE(out.exit_status, 0) << c.first_error_line;
    EXPECT_EQ(out.standard_error.substr(0, out.standard_error.find('\n')), c.first_error_line);
    for (char each : out.standard_error) {
      const auto byte = static_cast<unsigned char>(each);
      ASSERT_TRUE((byte >= 0x20 && byte < 0x7f) || byte == '\n')
          << c.first_error_line << ": byte " << static_cast<int>(byte);
    }
  }
}

}  // namespace
}  // namespace orvane
