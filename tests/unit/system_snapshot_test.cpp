/*
 * Runs collect_system_snapshot against a folder of recorded macOS tool scripts and checks the
 * parsed snapshot field by field. The fixture points ORVANE_TOOLS_DIR at the recorded tools and
 * PATH at a folder that is never created, so only the scripts can answer. USER is alex, and the
 * expectations count alex's processes as the user's applications. Each test replaces or removes
 * tools before collecting. The ran marks then show which tools the collector reached, which pins
 * the order in which it calls them and the point where a fatal failure stops it.
 */
#include "collectors/macos/system_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "collectors/macos/command_runner.h"
#include "models/system_snapshot_json.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;

// Members are built in declaration order, so tools exists before tools_dir and path read its
// folder; the ScopedEnv members put the environment back, in reverse order, when each test ends.
class FixtureTools : public ::testing::Test {
 protected:
  void replace(const std::string& name, const std::string& body) { tools.replace(name, body); }
  bool ran(const std::string& name) const { return tools.ran(name); }

  testing::RecordedMacTools tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  // This folder is never created, so a tool that is missing from ORVANE_TOOLS_DIR cannot be found
  // on the system instead.
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
  ScopedEnv user{"USER", "alex"};
};

TEST_F(FixtureTools, AssemblesTheWholeSnapshot) {
  auto snapshot = collect_system_snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  const SystemSnapshot& s = snapshot.value();
  EXPECT_EQ(s.platform, "macOS");
  EXPECT_TRUE(s.collected_at.starts_with("Unix "));
  EXPECT_FLOAT_EQ(s.cpu_idle_percent, 84.61f);
  EXPECT_EQ(s.memory_total_bytes, 17179869184u);
  // Available memory is three vm_stat page counts times a 16384-byte page, (12345 + 334455 + 5566)
  // × 16384; used memory is the hw.memsize total less that sum.
  EXPECT_EQ(s.memory_available_bytes, (12345u + 334455u + 5566u) * 16384ull);
  EXPECT_EQ(s.memory_used_bytes, 17179869184u - (12345u + 334455u + 5566u) * 16384ull);
  EXPECT_EQ(s.memory_compressed_bytes, 112233ull * 16384);
  EXPECT_EQ(s.swap_total_bytes, 2147483648u);
  EXPECT_EQ(s.swap_used_bytes, 1080819712u);
  EXPECT_EQ(s.storage_volume, "2345678");
  EXPECT_EQ(s.storage_available_bytes, 139876543ull * 1024);
  EXPECT_FLOAT_EQ(s.disk_mb_per_second, 0.05f);

  // Only alex's applications; Tiny is too small, orvane never reports itself, browsers apart.
  std::vector<std::string> names;
  for (const auto& app : s.applications) names.push_back(app.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Visual Studio Code", "Slack", "Big Editor", "Finder"}));
  EXPECT_FLOAT_EQ(s.applications[0].cpu_percent, 45.0f);
  // The expected memory adds two KiB figures, (409600 + 204800) × 1024 bytes, so more than one
  // process counts toward this application.
  EXPECT_EQ(s.applications[0].memory_bytes, (409600u + 204800u) * 1024ull);

  ASSERT_EQ(s.browser_health.browsers.size(), 2u);
  const BrowserSnapshot& chrome = s.browser_health.browsers[0];
  EXPECT_EQ(chrome.name, "Google Chrome");
  EXPECT_EQ(chrome.process_count, 3u);
  EXPECT_EQ(chrome.renderer_count, 2u);
  EXPECT_EQ(chrome.renderer_memory_bytes, (307200u + 512000u) * 1024ull);
  EXPECT_EQ(chrome.largest_renderer_bytes, 512000u * 1024ull);
  // An elapsed time of 3 days 04:05:06 in seconds: 3×86400 + 4×3600 + 5×60 + 6 = 273906.
  EXPECT_EQ(chrome.oldest_process_seconds, 3u * 86400 + 4 * 3600 + 5 * 60 + 6);
  EXPECT_EQ(s.browser_health.browsers[1].name, "Safari");  // another user's, still counted
  EXPECT_EQ(s.renderer_health.busiest_browser, "Google Chrome");
  // Chrome's two renderers plus Safari's one; the next test drops the total to 2 by excluding a
  // pid.
  EXPECT_EQ(s.renderer_health.total_renderer_count, 3u);
  ASSERT_TRUE(s.window_server);
  EXPECT_EQ(s.window_server->memory_bytes, 262144u * 1024ull);
}

TEST_F(FixtureTools, OrvanesOwnProcessesAreNeitherApplicationsNorRenderers) {
  // 811 stands for the app's own web view process, 720 for the app itself.
  auto snapshot = collect_system_snapshot(run_command, {811, 720});
  ASSERT_TRUE(snapshot) << snapshot.error();
  const SystemSnapshot& s = snapshot.value();
  std::vector<std::string> names;
  for (const auto& app : s.applications) names.push_back(app.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Visual Studio Code", "Slack", "Finder"}));
  ASSERT_EQ(s.browser_health.browsers.size(), 2u);
  EXPECT_EQ(s.browser_health.browsers[1].name, "Safari");
  EXPECT_EQ(s.browser_health.browsers[1].renderer_count, 0u);
  EXPECT_EQ(s.renderer_health.total_renderer_count, 2u);
}

TEST_F(FixtureTools, FatalStepsEndTheSnapshotAndLaterToolsNeverRun) {
  // df's data row is one the collector rejects as incomplete. vm_stat ran before df, while iostat
  // and ps never did, so collection stops at the first fatal step.
  replace("df", "echo 'Filesystem 1024-blocks'\necho '/dev/disk3s5 1 2 3 4%'\n");
  auto snapshot = collect_system_snapshot();
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error(), "Root storage information was incomplete.");
  EXPECT_TRUE(ran("vm_stat"));
  EXPECT_FALSE(ran("iostat"));
  EXPECT_FALSE(ran("ps"));
}

TEST_F(FixtureTools, EachFatalFailureKeepsItsSentence) {
  struct Case {
    const char* tool;
    const char* body;  // null: the tool is missing
    const char* sentence;
  };
  // Every case reinstalls all the tools first, so a tool broken by an earlier case cannot leak
  // into the next one. A null body deletes the script, so the expected sentence comes from
  // starting the tool, not from parsing its output.
  for (const Case& c : {
           Case{"top", nullptr, "Could not run top: No such file or directory"},
           Case{"top", "exit 1\n", "top returned a non-zero status."},
           Case{"top", "echo 'CPU usage: 3% user, 2% sys'\n", "Could not read CPU reserve."},
           Case{"sysctl", "echo 16GB\n",
                "Could not parse total memory: invalid digit found in string"},
           Case{"vm_stat", "printf '\\377'\n",
                "vm_stat output was not UTF-8: invalid UTF-8 sequence (ff) at byte 0"},
           Case{"df", "echo header\n", "Could not read root storage information."},
           Case{"ps", "exit 2\n", "ps returned a non-zero status."},
       }) {
    tools.install();
    if (c.body) {
      replace(c.tool, c.body);
    } else {
      tools.remove(c.tool);
    }
    auto snapshot = collect_system_snapshot();
    ASSERT_FALSE(snapshot) << c.tool;
    EXPECT_EQ(snapshot.error(), c.sentence);
  }
}

TEST_F(FixtureTools, OptionalReadingsBecomeZeros) {
  // sysctl answers hw.memsize but fails vm.swapusage; iostat fails; vm_stat has no header.
  replace("sysctl", "[ \"$1\" = -n ] && echo 1000000 && exit 0\nexit 1\n");
  replace("iostat", "exit 1\n");
  replace("vm_stat", "echo 'Pages free: 10.'\necho 'Pages occupied by compressor: 2.'\n");
  auto snapshot = collect_system_snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->swap_total_bytes, 0u);
  EXPECT_EQ(snapshot->swap_used_bytes, 0u);
  EXPECT_EQ(snapshot->disk_mb_per_second, 0.0f);
  // With no header line the expected values still use 16384-byte pages, and available memory is
  // the free-page count alone: 10 × 16384 = 163840, so used memory is 1000000 − 163840 = 836160.
  EXPECT_EQ(snapshot->memory_available_bytes, 10u * 16384);
  EXPECT_EQ(snapshot->memory_compressed_bytes, 2u * 16384);
  EXPECT_EQ(snapshot->memory_used_bytes, 1000000u - 10u * 16384);
  // Available above total: used stops at zero.
  replace("sysctl", "echo 5\n");
  auto tiny = collect_system_snapshot();
  ASSERT_TRUE(tiny) << tiny.error();
  EXPECT_EQ(tiny->memory_used_bytes, 0u);
}

TEST_F(FixtureTools, JsonNamesEveryFieldAndWritesAbsentValuesAsNull) {
  // A single Slack process and no browser or WindowServer process, so the JSON has an empty
  // browsers list, null busiest-browser fields and a null window_server.
  replace("ps", "echo '1 100 0.0 01:00 alex /Applications/Slack.app/Contents/MacOS/Slack'\n");
  auto snapshot = collect_system_snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  const std::string json = snapshot_to_json(snapshot.value());
  EXPECT_NE(json.find("\"storage_volume\":\"2345678\""), std::string::npos) << json;
  // The float is written as 84.61 followed at once by the next key, not as a long decimal
  // expansion.
  EXPECT_NE(json.find("\"cpu_idle_percent\":84.61,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"browser_health\":{\"browsers\":[]},\"renderer_health\":{"
                      "\"busiest_browser\":null,\"busiest_browser_label\":null,"),
            std::string::npos)
      << json;
  EXPECT_TRUE(json.ends_with(",\"window_server\":null}")) << json;
}

}  // namespace
}  // namespace orvane
