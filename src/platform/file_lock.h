#pragma once

// An advisory lock that every Orvane process of one home meets: flock on a lock file kept beside
// what it guards. Held for a whole read-change-write; released when the object goes.

#include <chrono>
#include <string>

#include "platform/folder_files.h"
#include "util/result.h"

namespace orvane {

// How long a second process waits for a lock before it answers that another window is busy.
inline constexpr std::chrono::milliseconds kLockWait{10'000};

class FileLock {
 public:
  FileLock() = default;

  // Opens (creating, 0600) the lock file `name` in `folder` without following a link and without
  // handing it to any program Orvane starts, then takes it exclusively, waiting at most `wait`.
  // `busy` is the sentence answered when the wait runs out; other failures name the file. On
  // failure `error`, when given, receives the errno value behind it: EWOULDBLOCK for the wait.
  static Result<FileLock> acquire(const UniqueFd& folder, const std::string& name,
                                  std::chrono::milliseconds wait, const std::string& busy,
                                  int* error = nullptr);
  // The same for a folder given by absolute path, made (0700) when missing.
  static Result<FileLock> acquire(const std::string& folder_path, const std::string& name,
                                  std::chrono::milliseconds wait, const std::string& busy);

  bool held() const { return fd_.valid(); }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  UniqueFd fd_;  // closing the last descriptor releases the lock
};

}  // namespace orvane
