#pragma once

// A temporary home folder for the large-file review tests: HOME points at it while the object
// lives, and big files are sparse, so a 10 MiB file costs no disk space.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace orvane::testing {

inline constexpr uint64_t kMiB = 1'048'576;
inline constexpr int64_t kMonth = 30 * 86'400;

class ReviewHome {
 public:
  const std::string& path() const { return folder_.path(); }
  std::string at(const std::string& relative) const { return path() + "/" + relative; }

  // Creates the folder and its parents.
  std::string folder(const std::string& relative) const {
    std::filesystem::create_directories(at(relative));
    return at(relative);
  }

  // A sparse file of `bytes` modified `age_seconds` ago (negative: in the future); parents are
  // created.
  std::string file(const std::string& relative, uint64_t bytes,
                   int64_t age_seconds = kMonth) const {
    const std::string full = at(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0)
      throw std::runtime_error("cannot create " + full);
    ::close(fd);
    age(relative, age_seconds);
    return full;
  }

  // Sets the modification time to `age_seconds` before now.
  void age(const std::string& relative, int64_t age_seconds) const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    timespec times[2] = {now, now};
    times[1].tv_sec -= static_cast<time_t>(age_seconds);
    if (::utimensat(AT_FDCWD, at(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      throw std::runtime_error("cannot set the time of " + relative);
  }

  void link(const std::string& target, const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
    std::filesystem::create_symlink(target, at(relative));
  }

 private:
  ScratchFolder folder_;
  ScopedEnv home_{"HOME", folder_.path().c_str()};
  // Orvane's data folder (its storage lock) lies inside this home too.
  ScopedEnv data_home_{"XDG_DATA_HOME", nullptr};
  // These tests pin the macos layout's places; the program started by a test inherits it.
  ScopedLayout layout_{platform::Layout::kMacos};
  ScopedEnv layout_env_{"ORVANE_PLATFORM", "macos"};
};

}  // namespace orvane::testing
