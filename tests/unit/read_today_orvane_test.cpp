#include "today/read_today_orvane.h"

#include <gtest/gtest.h>

#include "collectors/macos/system_snapshot.h"
#include "test_support.h"

namespace orvane {
namespace {

TEST(ReadTodayOrvane, SnapshotFailureBecomesOneSentence) {
  // An empty tools folder and no search path: `top`, the first tool, cannot be started.
  testing::ScratchFolder tools;
  testing::ScopedEnv tools_dir("ORVANE_TOOLS_DIR", tools.path().c_str());
  testing::ScopedEnv path("PATH", (tools.path() + "/no-such-folder").c_str());

  const Result<SystemSnapshot> snapshot = collect_system_snapshot();
  ASSERT_FALSE(snapshot.ok());
  ASSERT_EQ(snapshot.error().rfind("Could not run top: ", 0), 0u) << snapshot.error();

  const Result<TodayOrvane> report = read_today_orvane();
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error(),
            "Orvane could not read your local system data yet. " + snapshot.error());
}

}  // namespace
}  // namespace orvane
