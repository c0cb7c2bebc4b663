#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace orvane::platform {

timespec modification_time(const struct stat& info) {
  return info.st_mtim;
}

std::optional<std::string> executable_path() {
  constexpr const char* kSelf = "/proc/self/exe";
  std::error_code error;
  auto program = std::filesystem::read_symlink(kSelf, error);
  if (error || !program.is_absolute()) return std::nullopt;
  std::string path = program.string();
  // A program removed or replaced while it runs (a package upgrade) reads as "PATH (deleted)";
  // the path is PATH, where its successor now lives. A program whose own name ends so is found
  // under the whole name, as the same file as the running one.
  constexpr std::string_view kRemoved = " (deleted)";
  if (path.ends_with(kRemoved)) {
    struct stat named {
    }, running{};
    const bool is_itself = ::stat(path.c_str(), &named) == 0 && ::stat(kSelf, &running) == 0 &&
                           named.st_dev == running.st_dev && named.st_ino == running.st_ino;
    if (!is_itself) path.resize(path.size() - kRemoved.size());
  }
  return path;
}

int open_cloexec_pipe(int fds[2]) {
  return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

int add_close_other_descriptors(posix_spawn_file_actions_t* actions) {
  return ::posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
}

int add_close_descriptors_above(posix_spawn_file_actions_t* actions, int last_kept) {
  return ::posix_spawn_file_actions_addclosefrom_np(actions, last_kept + 1);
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
