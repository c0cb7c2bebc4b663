/*
 * Linux versions of the two system operations the folder walk and entry moves need: opening a
 * folder path with every link refused in one call, and renaming without replacing anything at the
 * destination.
 */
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

}  // namespace

// openat2 with RESOLVE_NO_SYMLINKS.
int open_folder_in_one_call(int folder_fd, const std::string& relative) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_NO_SYMLINKS;
  // Kernels without openat2 fail here with ENOSYS, which hold_folder_below answers with its
  // step-by-step walk.
  const long fd = ::syscall(SYS_openat2, folder_fd, relative.c_str(), &how, sizeof how);
  return static_cast<int>(fd);
#else
  (void)folder_fd;
  (void)relative;
  errno = ENOSYS;
  return -1;
#endif
}

int rename_no_replace(int from_fd, const char* from_name, int to_fd, const char* to_name) {
  if (::renameat2(from_fd, from_name, to_fd, to_name, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: this file system has no no-replace rename; ENOSYS: nor has the kernel.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  const int rename_error = errno;
  struct stat info {};
  if (::fstatat(from_fd, from_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  // Only regular files take the link-based fallback; any other kind keeps the rename's original
  // error.
  if (!S_ISREG(info.st_mode)) {
    errno = rename_error;
    return -1;
  }
  return move_by_link(from_fd, from_name, to_fd, to_name);
}

}  // namespace orvane::platform
