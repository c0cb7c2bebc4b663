/*
 * Takes an exclusive flock on a lock file inside a folder, polling until a deadline. The
 * descriptor-based acquire does the work, and the path-based one opens or creates the folder and
 * then delegates. The lock lasts as long as the returned FileLock holds its descriptor.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/errno_text.h"

namespace orvane {

Result<FileLock> FileLock::acquire(const UniqueFd& folder, const std::string& name,
                                   std::chrono::milliseconds wait, const std::string& busy,
                                   int* error) {
  // Records the errno value only when the caller passed somewhere to put it.
  auto cause = [error](int value) {
    if (error != nullptr) *error = value;
  };
  FileLock lock(
      openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.fd_.valid()) {
    cause(errno);
    return Failure{"Orvane could not open its lock file " + name + ": " + errno_sentence(errno) +
                   "."};
  }
  // flock has no time limit of its own; a short poll keeps the wait bounded. Locks taken through
  // separate opens also exclude threads of one process.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The pauses double from 2 ms up to 50 ms: 2, 4, 8, 16, 32, then 50. With kLockWait that makes
  // about two hundred tries.
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (flock(lock.fd_.get(), LOCK_EX | LOCK_NB) == 0) return lock;
    // An interrupted call retries at once, without sleeping or checking the deadline.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      cause(errno);
      return Failure{"Orvane could not lock " + name + ": " + errno_sentence(errno) + "."};
    }
    // The deadline is checked only after a failed try, so even a zero wait makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      cause(EWOULDBLOCK);
      return Failure{busy};
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

Result<FileLock> FileLock::acquire(const std::string& folder_path, const std::string& name,
                                   std::chrono::milliseconds wait, const std::string& busy) {
  auto folder = open_folder_creating(folder_path);
  if (!folder) return Failure{folder.error()};
  return acquire(*folder, name, wait, busy);
}

}  // namespace orvane
