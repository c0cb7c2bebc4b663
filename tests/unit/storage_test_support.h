#pragma once

// A prepared home folder for the storage tests: HOME points at a fresh private folder for the
// life of the object, and files are made with a chosen size and age.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "test_support.h"

namespace orvane::testing {

class StorageHome {
 public:
  StorageHome();
  const std::string& path() const { return folder_.path(); }
  std::string at(std::string_view relative) const { return path() + "/" + std::string(relative); }

  // Creates the file (and its folders) with `size` bytes, last modified `age_days` ago.
  std::string file(std::string_view relative, uint64_t size, double age_days = 0) const;
  std::string folder(std::string_view relative) const;
  std::string link(std::string_view relative, const std::string& target) const;
  // Sets the modification time of an existing entry (not following a link) to `age_days` ago.
  void age(std::string_view relative, double age_days) const;
  bool exists(std::string_view relative) const;

 private:
  ScratchFolder folder_;
  ScopedEnv home_;
  // Orvane's data folder (its storage lock) lies inside this home too.
  ScopedEnv data_home_{"XDG_DATA_HOME", nullptr};
  // These tests pin the macos layout's places; the program started by a test inherits it.
  ScopedLayout layout_{platform::Layout::kMacos};
  ScopedEnv layout_env_{"ORVANE_PLATFORM", "macos"};
};

// A folder of tools for the storage run: "df" prints a free-space reading taken from a file the
// test can change, and "lsof" ends as the test says.
class StorageTools {
 public:
  StorageTools();
  const std::string& path() const { return folder_.path(); }
  // Every later df reading, in KiB.
  void set_free_kib(uint64_t kib) const;
  // Each df call lowers the reading by `kib` after printing it.
  void shrink_each_reading(uint64_t kib) const;
  void set_df_script(const std::string& body) const;
  void set_lsof_script(const std::string& body) const;
  std::string lsof() const { return path() + "/lsof"; }
  // The arguments of the last lsof call, one per line.
  std::string lsof_arguments() const;

 private:
  ScratchFolder folder_;
  ScopedEnv tools_dir_;
};

namespace detail {

inline void set_age(const std::string& path, double age_days) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= static_cast<time_t>(age_days * 86400);
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("utimensat failed for " + path);
  }
}

}  // namespace detail

inline StorageHome::StorageHome() : home_("HOME", folder_.path().c_str()) {}

inline std::string StorageHome::file(std::string_view relative, uint64_t size,
                                     double age_days) const {
  const std::string path = at(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
  }
  if (age_days != 0) detail::set_age(path, age_days);
  return path;
}

inline std::string StorageHome::folder(std::string_view relative) const {
  const std::string path = at(relative);
  std::filesystem::create_directories(path);
  return path;
}

inline std::string StorageHome::link(std::string_view relative, const std::string& target) const {
  const std::string path = at(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::create_symlink(target, path);
  return path;
}

inline void StorageHome::age(std::string_view relative, double age_days) const {
  detail::set_age(at(relative), age_days);
}

inline bool StorageHome::exists(std::string_view relative) const {
  struct stat info {};
  return ::lstat(at(relative).c_str(), &info) == 0;
}

inline StorageTools::StorageTools() : tools_dir_("ORVANE_TOOLS_DIR", folder_.path().c_str()) {
  set_free_kib(1000);
  set_lsof_script("printf '%s\\n' \"$@\" > '" + path() + "/lsof-arguments'\nexit 1\n");
}

inline void StorageTools::set_free_kib(uint64_t kib) const {
  folder_.write("free", std::to_string(kib));
  set_df_script(
      "printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n/dev/disk3s5 9000 100 "
      "%s 2%% %s\\n' \"$(/bin/cat '" +
      path() + "/free')\" \"$2\"\n");
}

inline void StorageTools::shrink_each_reading(uint64_t kib) const {
  set_df_script(
      "free=$(/bin/cat '" + path() +
      "/free')\n"
      "printf 'Filesystem 1024-blocks Used Available Capacity\\n/dev/x 9000 100 %s 2%%\\n' "
      "\"$free\"\necho $((free - " +
      std::to_string(kib) + ")) > '" + path() + "/free'\n");
}

inline void StorageTools::set_df_script(const std::string& body) const {
  folder_.write("df", "#!/bin/sh\n" + body, true);
}

inline void StorageTools::set_lsof_script(const std::string& body) const {
  folder_.write("lsof", "#!/bin/sh\n" + body, true);
}

inline std::string StorageTools::lsof_arguments() const {
  std::ifstream in(path() + "/lsof-arguments");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orvane::testing
