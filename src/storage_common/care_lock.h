#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/file_lock.h"
#include "util/poisonable_mutex.h"
#include "util/result.h"

namespace orvane {

// The storage lock: held for the whole of every storage-changing step (a storage mission run and a
// move of reviewed files to the Trash), so no two of them overlap, in this process or in any other
// Orvane process of the same user. Within the process a second caller waits for the mutex; a
// holder that ended abnormally poisons it, and later callers answer kCareLockPoisoned. Across
// processes the lock file kCareLockName in the data folder is held too; a caller that cannot get
// it within the wait answers kCareLockBusy.
PoisonableMutex& care_lock();

inline constexpr const char* kCareLockPoisoned = "Another storage action is in progress";
inline constexpr const char* kCareLockName = "care.lock";
inline constexpr const char* kCareLockBusy =
    "Another Orvane window is cleaning up storage. Try again in a moment.";

// Where the lock file is and how long to wait for it. The program uses the defaults; tests
// shorten the wait.
struct CareLockFile {
  std::optional<std::string> folder;  // none: Orvane's data folder, looked up at each use
  std::chrono::milliseconds wait = kLockWait;
};

// Takes the lock file (the caller holds the mutex); an unheld lock when there is no data folder.
Result<FileLock> acquire_care_lock_file(const CareLockFile& file);

// Runs `work`, which answers a Result, holding `mutex` and then the lock file; answers its
// result, or why the lock could not be taken.
template <class Work>
auto with_care_lock(PoisonableMutex& mutex, const CareLockFile& file, Work&& work)
    -> std::invoke_result_t<Work> {
  using Answer = std::invoke_result_t<Work>;
  auto ran = mutex.with_lock([&]() -> Answer {
    auto held = acquire_care_lock_file(file);
    if (!held) return Failure{held.error()};
    return std::forward<Work>(work)();
  });
  if (!ran) return Failure{kCareLockPoisoned};
  return std::move(*ran);
}

}  // namespace orvane
