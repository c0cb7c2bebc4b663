#pragma once

// Swaps a real folder and a link to somewhere else, atomically (RENAME_EXCHANGE), over and over on
// a thread of its own, to change a folder under a program while it works. `pause` returns only
// once the real folder is back at its own name and the thread waits; `resume` lets it go on.

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::testing {

class LinkSwapper {
 public:
  // `folder` and `link` are paths of two entries of the same folder.
  LinkSwapper(std::string folder, std::string link)
      : folder_(std::move(folder)), link_(std::move(link)), thread_([this] { run(); }) {}

  ~LinkSwapper() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;

  void pause() {
    std::unique_lock lock(mutex_);
    pause_requested_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return paused_ || error_ != 0; });
  }

  void resume() {
    {
      std::lock_guard lock(mutex_);
      pause_requested_ = false;
    }
    changed_.notify_all();
  }

  uint64_t swaps() const {
    std::lock_guard lock(mutex_);
    return swaps_;
  }
  // The errno of an exchange that failed (the thread then stopped); 0 while all went well.
  int error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  void run() {
    bool swapped = false;
    while (true) {
      {
        std::unique_lock lock(mutex_);
        if (stop_ && !swapped) return;
        if (pause_requested_ && !swapped) {
          paused_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return !pause_requested_ || stop_; });
          paused_ = false;
          continue;
        }
      }
      if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) != 0) {
        std::lock_guard lock(mutex_);
        error_ = errno;
        changed_.notify_all();
        return;
      }
      swapped = !swapped;
      std::lock_guard lock(mutex_);
      ++swaps_;
    }
  }

  const std::string folder_;
  const std::string link_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool pause_requested_ = false;
  bool paused_ = false;
  bool stop_ = false;
  uint64_t swaps_ = 0;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace orvane::testing
