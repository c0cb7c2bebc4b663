#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvane::platform {

timespec modification_time(const struct stat& info) {
  return info.st_mtim;
}

int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

std::optional<std::string> executable_path() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return std::nullopt;
  return program.string();
}

int open_cloexec_pipe(int fds[2]) {
  return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

int add_close_other_descriptors(posix_spawn_file_actions_t* actions) {
  return ::posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
}

int open_exit_notice(pid_t pid) {
#if defined(SYS_pidfd_open)
  // Linux 5.3 and later; older kernels answer ENOSYS.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

const char* reveal_tool() {
  // The stand-in for the system's "open", found like the other tools (ORVANE_TOOLS_DIR, then PATH).
  return "open";
}

}  // namespace orvane::platform
