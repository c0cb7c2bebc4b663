// The path of the running program, which the login item starts: the path it was started from,
// also once a package upgrade has removed or replaced its file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "test_support.h"

namespace orvane {
namespace {

TEST(OwnProgramPath, IsThePathTheProgramWasStartedFromWhateverBecameOfItsFile) {
  struct Case {
    const char* action;  // what the probe does to its own file before it answers
    const char* name;
  };
  const Case cases[] = {
      {"keep", "probe"},
      {"remove", "probe"},
      {"replace", "probe"},
      // The kernel marks a removed program with this suffix; a name that ends so already keeps it.
      {"keep", "probe (deleted)"},
      {"replace", "probe (deleted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.name);
    testing::ScratchFolder folder;
    const std::string program = folder.path() + "/" + c.name;
    const std::string successor = folder.path() + "/successor";
    std::filesystem::copy_file(ORVANE_PROGRAM_PATH_PROBE, program);
    std::filesystem::copy_file(ORVANE_PROGRAM_PATH_PROBE, successor);
    auto ran = run_process(program, {c.action, successor});
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(ran.value().succeeded) << ran.value().exit_status << ran.value().standard_error;
    EXPECT_EQ(ran.value().standard_output, program + "\n");
    // The probe did what it was asked, so the path it answered was marked as the kernel marks it.
    EXPECT_EQ(std::filesystem::exists(program), std::string(c.action) != "remove");
    EXPECT_EQ(std::filesystem::exists(successor), std::string(c.action) != "replace");
  }
}

}  // namespace
}  // namespace orvane
