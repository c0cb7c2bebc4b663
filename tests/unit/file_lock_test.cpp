/*
 * Checks FileLock::acquire, which takes a folder, a lock file name, a wait time and the message to
 * return when busy. It yields a result that tests true on success and carries an error string
 * otherwise.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, ASecondHolderWaitsThenAnswersBusyUntilTheFirstLetsGo) {
  testing::ScratchFolder scratch;
  const std::string folder = scratch.path() + "/data/orvane";  // made on first use
  auto first = FileLock::acquire(folder, "care.lock", 1s, "busy");
  ASSERT_TRUE(first) << first.error();

  // Separate opens exclude each other even inside one process.
  auto second = FileLock::acquire(folder, "care.lock", 30ms, "Another Orvane window is busy.");
  // After waiting its 30 ms, the second open fails with exactly the busy message it was given.
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Another Orvane window is busy.");

  // Another resource's lock is free.
  EXPECT_TRUE(FileLock::acquire(folder, "settings.lock", 30ms, "busy"));

  { FileLock released = std::move(first.value()); }
  // Moving the lock into a block-scoped local and letting it die releases it, so the same name is
  // free again.
  EXPECT_TRUE(FileLock::acquire(folder, "care.lock", 30ms, "busy"));
}

TEST(FileLock, RefusesALockFileThatIsALink) {
  testing::ScratchFolder scratch;
  scratch.write("target", "");
  ASSERT_EQ(symlink((scratch.path() + "/target").c_str(), (scratch.path() + "/x.lock").c_str()), 0);
  auto lock = FileLock::acquire(scratch.path(), "x.lock", 30ms, "busy");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().rfind("Orvane could not open its lock file x.lock: ", 0), 0u)
      << lock.error();
}

}  // namespace
}  // namespace orvane
