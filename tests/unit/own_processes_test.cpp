#include "platform/own_processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace orvane::platform {
namespace {

TEST(OwnProcesses, TheAppAndTheWebHelpersItStarted) {
  const std::vector<ProcessEntry> table{
      {1, 0, "systemd"},
      {100, 1, "orvane"},
      {101, 100, "WebKitWebProces"},  // the kernel keeps 15 bytes of the name
      {102, 100, "WebKitNetworkPr"},
      {103, 100, "firefox"},  // reopened by a care action: still the user's
      {104, 100, "WPEWebProcess"},
      {200, 1, "epiphany"},
      {201, 200, "WebKitWebProces"},  // another program's web view
      {300, 50, "orvane"},            // `orvane report` from a terminal
      {301, 300, "ps"},
      {400, 1, "WebKitWebProces"},  // left behind by an app that ended
      {500, 100, "orvane-window"},  // the app's window, in its own process
      {501, 500, "WebKitWebProces"},
  };
  EXPECT_EQ(own_process_ids(table, "orvane"), (std::set<int>{100, 101, 102, 104, 300, 500, 501}));
  EXPECT_TRUE(own_process_ids(table, "").empty());
}

TEST(OwnProcesses, ThisProcessIsFoundInTheRealTable) {
  EXPECT_TRUE(orvane_process_ids().contains(getpid()));
}

}  // namespace
}  // namespace orvane::platform
