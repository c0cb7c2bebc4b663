/*
 * Checks that with_lock returns the callable's result in an optional, and that an exception from
 * the callable propagates and marks the mutex poisoned. From then on the callable is never run and
 * an empty optional comes back.
 */
#include "util/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane {
namespace {

TEST(PoisonableMutex, RunsWorkAndStaysPoisonedAfterAHolderThrows) {
  PoisonableMutex mutex;
  EXPECT_EQ(mutex.with_lock([] { return 7; }), std::optional<int>(7));
  EXPECT_FALSE(mutex.poisoned());

  EXPECT_THROW((void)mutex.with_lock([]() -> int { throw std::runtime_error("holder died"); }),
               std::runtime_error);
  EXPECT_TRUE(mutex.poisoned());

  bool ran = false;
  EXPECT_EQ(mutex.with_lock([&] {
    ran = true;
    return 1;
  }),
            std::nullopt);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace orvane
