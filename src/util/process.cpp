/*
 * Finds a program and runs it as a child process, collecting its output. run_process calls
 * find_program first, then spawns the resolved path with standard input opened from a file and
 * standard output and error sent into two close-on-exec pipes. The parent drains both pipes
 * through poll until each ends, then reaps the child with waitpid. Descriptor closes every pipe
 * end on each return path.
 */
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

extern char** environ;

namespace orvane {
namespace {

std::string describe_errno(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Needs a regular file that this process may execute, so a directory with its execute bit set is
// rejected.
bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Empty entries are skipped: "/usr/bin::/bin:" adds "/usr/bin" and "/bin", and an empty list adds
// nothing.
void append_folders(std::vector<std::string>& folders, std::string_view list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) folders.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
}

// Closes a descriptor once, on scope exit or on request.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  // Storing -1 makes a second reset, or the destructor after one, a no-op instead of closing a
  // number that may since belong to something else.
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

Result<std::string> find_program(const std::string& program) {
  if (program.empty()) return Failure{describe_errno(ENOENT)};
  if (program.find('/') != std::string::npos) {
    if (is_executable_file(program)) return program;
    // A path that exists but cannot be run, a directory for instance, reports EACCES; a path that
    // does not exist reports ENOENT.
    return Failure{describe_errno(::access(program.c_str(), F_OK) == 0 ? EACCES : ENOENT)};
  }
  std::vector<std::string> folders;
  // An empty value is ignored, so the search then falls through to PATH alone.
  if (const char* tools = std::getenv("ORVANE_TOOLS_DIR"); tools && *tools)
    folders.emplace_back(tools);
  if (const char* path = std::getenv("PATH")) append_folders(folders, path);
  for (const auto& folder : folders) {
    std::string candidate = folder + "/" + program;
    if (is_executable_file(candidate)) return candidate;
  }
  return Failure{describe_errno(ENOENT)};
}

Result<ProcessOutput> run_process(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input_path) {
  auto resolved = find_program(program);
  if (!resolved) return Failure{resolved.error()};

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Failure{describe_errno(errno)};
  // Each pair is owned as soon as it exists, so any early return below closes the ends already
  // opened.
  Descriptor out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return Failure{describe_errno(errno)};
  Descriptor err_read(err_pipe[0]), err_write(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
  // Nothing else of ours leaks into the child, whoever opened it without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::vector<char*> argv;
  // argv[0] is the name as given, while the resolved path is what posix_spawn executes.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error =
      ::posix_spawn(&pid, resolved.value().c_str(), &actions, nullptr, argv.data(), environ);
  // Destroyed before the error check so that both outcomes release the file actions.
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) return Failure{describe_errno(spawn_error)};
  // The parent must drop its write ends, or read would never see end of file and the loop below
  // would wait forever after the child exits.
  out_write.reset();
  err_write.reset();

  ProcessOutput output;
  std::array<pollfd, 2> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&output.standard_output, &output.standard_error};
  int open_streams = 2;
  std::array<char, 65536> buffer;
  while (open_streams > 0) {
    // A timeout of -1 blocks until a stream has data or hangs up.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot happen with valid descriptors; stop reading and reap the child
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (count > 0) {
        sinks[i]->append(buffer.data(), static_cast<size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        --open_streams;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Failure{describe_errno(errno)};
  }
  // For example, exit(3) gives exit_status 3 and succeeded false; a child killed by a signal gives
  // -1.
  output.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output.succeeded = output.exit_status == 0;
  return output;
}

}  // namespace orvane
