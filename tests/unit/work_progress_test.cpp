// The progress of the page's long work, and the commands that stop a scan and read its progress.

#include "shell/work_progress.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "recording_desktop.h"
#include "review_home.h"
#include "shell/blocking_call.h"
#include "shell/command_registry.h"

namespace orvane {
namespace {

using nlohmann::json;

// Calling stop when no scan is running fails and leaves the flag clear. scan_started clears a flag
// that an earlier stop left set.
TEST(WorkProgress, AStopReachesOnlyARunningScanAndANewScanStartsUnstopped) {
  WorkProgress progress;
  auto idle = progress.stop_scan();
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error(), "No large-file scan is running.");
  EXPECT_FALSE(progress.stop_flag().load());

  progress.scan_started();
  EXPECT_TRUE(progress.stop_scan());
  EXPECT_TRUE(progress.stop_flag().load());
  progress.scan_ended();
  EXPECT_FALSE(progress.stop_scan());

  progress.scan_started();
  EXPECT_FALSE(progress.stop_flag().load());
  progress.scan_ended();
}

// Each part reports null until its start and again after its end. In this output the check reports
// sample 2 of 3.
TEST(WorkProgress, TellsTheWalkAndTheSampleOnlyWhileTheyRun) {
  WorkProgress progress;
  EXPECT_EQ(json::parse(progress.to_json()), json::parse(R"({"scan":null,"check":null})"));
  progress.scan_started();
  progress.scan_walked(12'345, ".ollama/models");
  progress.check_started();
  progress.check_sample(2);
  EXPECT_EQ(json::parse(progress.to_json()),
            json::parse(R"({"scan":{"entries":12345,"root":".ollama/models"},)"
                        R"("check":{"sample":2,"samples":3}})"));
  progress.scan_ended();
  progress.check_ended();
  EXPECT_EQ(json::parse(progress.to_json()), json::parse(R"({"scan":null,"check":null})"));
}

// Runs the commands through the dispatcher's table with one worker, the same way the page would
// call them.
TEST(WorkProgress, TheCommandsAnswerThroughTheTable) {
  testing::ReviewHome home;
  // At 20 MiB, this single file is the one large file the scan is expected to find.
  home.file("Downloads/big.zip", 20u << 20);
  WorkerPool pool{1};
  CommandDispatcher dispatcher{pool};
  testing::RecordingDesktop desktop;
  register_commands(dispatcher, desktop);

  auto stop = call_and_wait(dispatcher, "stop_large_file_scan", json::object());
  ASSERT_FALSE(stop);
  EXPECT_EQ(stop.error(), "No large-file scan is running.");

  auto scanned = call_and_wait(dispatcher, "scan_large_files", json::object());
  ASSERT_TRUE(scanned) << scanned.error();
  EXPECT_EQ(json::parse(scanned.value())["files"].size(), 1u);

  // The scan has finished by the time this runs, so both parts are reported as null again.
  auto progress = call_and_wait(dispatcher, "get_work_progress", json::object());
  ASSERT_TRUE(progress) << progress.error();
  EXPECT_EQ(json::parse(progress.value()), json::parse(R"({"scan":null,"check":null})"));
  // Only the progress event can have been sent, and only the scan's.
  for (const std::string& entry : desktop.log) EXPECT_EQ(entry, "event orvane-scan-progress");
}

}  // namespace
}  // namespace orvane
