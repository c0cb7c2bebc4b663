#include "util/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace orvane {

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<FileLock> FileLock::acquire(const FolderHandle& folder, const std::string& name,
                                   std::chrono::milliseconds wait, const std::string& busy) {
  FileLock lock(openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.fd_ < 0) {
    return Failure{"Orvane could not open its lock file " + name + ": " + std::strerror(errno) +
                   "."};
  }
  // flock has no time limit of its own; a short poll keeps the wait bounded. Locks taken through
  // separate opens also exclude threads of one process.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (flock(lock.fd_, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      return Failure{"Orvane could not lock " + name + ": " + std::strerror(errno) + "."};
    }
    if (std::chrono::steady_clock::now() >= deadline) return Failure{busy};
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
