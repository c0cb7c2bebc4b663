#include "platform/directory_ops.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace orvane::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool has_parent_step(std::string_view relative) {
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// openat2 with RESOLVE_NO_SYMLINKS; ENOSYS where the kernel (or a sandbox) lacks it.
int open_with_openat2(int folder_fd, const std::string& relative) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, folder_fd, relative.c_str(), &how, sizeof how);
  return static_cast<int>(fd);
#else
  (void)folder_fd;
  (void)relative;
  errno = ENOSYS;
  return -1;
#endif
}

// One component at a time with O_NOFOLLOW. A link opened with O_DIRECTORY|O_NOFOLLOW fails with
// ENOTDIR, so a failing component is looked at once more to report a link as ELOOP.
int open_by_components(int folder_fd, const std::string& relative) {
  int current = ::openat(folder_fd, ".", kFolderFlags);
  if (current < 0) return -1;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string name = relative.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    const int next = ::openat(current, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) {
      int error = errno;
      struct stat info {};
      if (error == ENOTDIR && ::fstatat(current, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        error = ELOOP;
      }
      ::close(current);
      errno = error;
      return -1;
    }
    ::close(current);
    current = next;
  }
  return current;
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int open_folder_without_links(int folder_fd, std::string_view relative) {
  if (has_parent_step(relative)) {
    errno = ELOOP;
    return -1;
  }
  const std::string path = relative.empty() ? std::string(".") : std::string(relative);
  const int fd = open_with_openat2(folder_fd, path);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return fd;
  return open_by_components(folder_fd, path);
}

int rename_no_replace(int from_fd, const char* from_name, int to_fd, const char* to_name) {
  if (::renameat2(from_fd, from_name, to_fd, to_name, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: this file system has no no-replace rename; ENOSYS: nor has the kernel.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  const int rename_error = errno;
  struct stat info {};
  if (::fstatat(from_fd, from_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = rename_error;
    return -1;
  }
  return move_by_link(from_fd, from_name, to_fd, to_name);
}

int move_by_link(int from_fd, const char* from_name, int to_fd, const char* to_name) {
  struct stat source {};
  if (::fstatat(from_fd, from_name, &source, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(source.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  if (::linkat(from_fd, from_name, to_fd, to_name, 0) != 0) return -1;
  struct stat linked {};
  struct stat still {};
  const bool unchanged =
      ::fstatat(to_fd, to_name, &linked, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(linked, source) &&
      ::fstatat(from_fd, from_name, &still, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(still, source);
  if (!unchanged) {
    // Something else took one of the names between the calls: undo the new name, if it is ours.
    if (::fstatat(to_fd, to_name, &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_entry(linked, source)) {
      (void)::unlinkat(to_fd, to_name, 0);
    }
    errno = EBUSY;
    return -1;
  }
  if (::unlinkat(from_fd, from_name, 0) != 0) {
    const int error = errno;
    (void)::unlinkat(to_fd, to_name, 0);
    errno = error;
    return -1;
  }
  return 0;
}

}  // namespace orvane::platform
