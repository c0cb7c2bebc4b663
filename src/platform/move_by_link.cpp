#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_ops.h"
#include "platform/held_entry.h"

// The no-replace move made of portable calls only, for the file systems (and systems) whose
// rename cannot refuse to replace.
namespace orvane::platform {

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
