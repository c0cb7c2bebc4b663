// The orvane program itself, started as a user would start it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"
#include "util/process.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

class CommandLine : public ::testing::Test {
 protected:
  ProcessOutput orvane(const std::vector<std::string>& args,
                       const std::string& input = "/dev/null") {
    auto output = run_process(ORVANE_BINARY, args, input);
    EXPECT_TRUE(output) << output.error();
    return output ? output.value() : ProcessOutput{};
  }

  testing::RecordedMacTools tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
  ScopedEnv user{"USER", "alex"};
  // No display: the desktop app falls back to the text report.
  ScopedEnv display{"DISPLAY", nullptr};
  ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(CommandLine, InvokeAnswersOrFailsWithTheSentence) {
  const std::string tray = R"({"healthState":"x","flowRemainingLabel":"","systemScore":)";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  for (const Case& c : {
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
                "Orvane has no command named \"preview_mission_action\".\n"},
           Case{{"invoke", "open_today_window", "{not json"},
                1,
                "",
                "The arguments for open_today_window are not valid JSON.\n"},
           Case{{"invoke", "open_today_window", "[]"},
                1,
                "",
                "Command open_today_window needs its arguments as a JSON object.\n"},
       }) {
    const ProcessOutput out = orvane(c.args);
    EXPECT_EQ(out.exit_status, c.status) << c.args[1];
    EXPECT_EQ(out.standard_output, c.out) << c.args[1];
    EXPECT_EQ(out.standard_error, c.err) << c.args[1];
  }
}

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
  EXPECT_TRUE(lines[2].starts_with(R"({"error":"This session does not allow changes)")) << lines[2];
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

  const ProcessOutput plain = orvane({});
  EXPECT_EQ(plain.exit_status, 0);
  // The same report, apart from the sampling time in the first line.
  auto after_first_line = [](const std::string& report) {
    return report.substr(report.find('\n'));
  };
  EXPECT_TRUE(plain.standard_output.starts_with("Orvane Today (macOS, Unix "));
  EXPECT_EQ(after_first_line(plain.standard_output), after_first_line(text.standard_output));
  EXPECT_NE(plain.standard_error, "");

  const ProcessOutput snapshot = orvane({"snapshot"});
  ASSERT_EQ(snapshot.exit_status, 0) << snapshot.standard_error;
  EXPECT_EQ(nlohmann::json::parse(snapshot.standard_output)["memory_total_bytes"], 17179869184u);
}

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

}  // namespace
}  // namespace orvane
