#include "launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace compat {
namespace {

constexpr size_t kErrorOutputLimit = 64 * 1024;

// Spawn settings shared by both ways of starting: the child gets default signal handling and no
// blocked signals, and no descriptor of ours beyond the three standard ones.
class Spawn {
 public:
  Spawn() {
    error_ = posix_spawn_file_actions_init(&actions_);
    if (error_) return;
    error_ = posix_spawnattr_init(&attributes_);
    if (error_) {
      posix_spawn_file_actions_destroy(&actions_);
      return;
    }
    ready_ = true;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    check(posix_spawnattr_setsigmask(&attributes_, &none));
    check(posix_spawnattr_setsigdefault(&attributes_, &all));
  }
  ~Spawn() {
    if (!ready_) return;
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  void open_null(int fd, int mode) {
    if (ready_) check(posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", mode, 0));
  }
  void dup_to(int from, int fd) {
    if (ready_) check(posix_spawn_file_actions_adddup2(&actions_, from, fd));
  }
  void change_folder(const std::string& folder) {
    if (ready_) check(posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()));
  }
  // Returns 0 or the errno of the first step that failed. `program` is found through PATH
  // unless it holds a '/'; without `environment` the child gets ours.
  int start(const std::string& program, const std::vector<std::string>& arguments, short flags,
            pid_t& pid, const std::vector<std::string>* environment = nullptr) {
    if (!ready_ || error_) return error_;
    if (program.empty() || arguments.empty()) return ENOENT;
    check(posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
    check(posix_spawnattr_setflags(&attributes_,
                                   flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    if (error_) return error_;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
      for (const auto& variable : *environment) envp.push_back(const_cast<char*>(variable.c_str()));
      envp.push_back(nullptr);
    }
    return ::posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv.data(),
                          environment ? envp.data() : environ);
  }

 private:
  void check(int error) {
    if (!error_) error_ = error;
  }
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool ready_ = false;
  int error_ = 0;
};

}  // namespace

namespace {

int start_detached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::vector<std::string>* environment) {
  Spawn spawn;
  spawn.open_null(STDIN_FILENO, O_RDONLY);
  spawn.open_null(STDOUT_FILENO, O_WRONLY);
  spawn.open_null(STDERR_FILENO, O_WRONLY);
  if (!folder.empty()) spawn.change_folder(folder);
  pid_t pid = 0;
  // Its own session: it outlives this tool and is not ended with the terminal or group that
  // started us. It is left to the system to reap once we have gone.
  return spawn.start(program, arguments, POSIX_SPAWN_SETSID, pid, environment);
}

}  // namespace

int start_detached(const std::vector<std::string>& arguments, const std::string& folder) {
  if (arguments.empty()) return ENOENT;
  return start_detached(arguments[0], arguments, folder, nullptr);
}

int start_detached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::vector<std::string>& environment) {
  return start_detached(program, arguments, folder, &environment);
}

Finished run_and_wait(const std::vector<std::string>& arguments) {
  Finished finished;
  // Standard error goes to a memory file, not a pipe: a helper it leaves running (a bus it
  // autolaunched) could hold a pipe open for ever, and we wait for the program alone.
  int errors = ::memfd_create("error-output", MFD_CLOEXEC);
  if (errors < 0) {
    finished.error = errno;
    return finished;
  }
  pid_t pid = 0;
  {
    Spawn spawn;
    spawn.open_null(STDIN_FILENO, O_RDONLY);
    spawn.open_null(STDOUT_FILENO, O_WRONLY);
    spawn.dup_to(errors, STDERR_FILENO);
    finished.error = arguments.empty() ? ENOENT : spawn.start(arguments[0], arguments, 0, pid);
  }
  if (finished.error) {
    ::close(errors);
    return finished;
  }
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  finished.succeeded = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  char buffer[4096];
  off_t offset = 0;
  while (finished.error_output.size() < kErrorOutputLimit) {
    ssize_t count = ::pread(errors, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    offset += count;
    size_t room = kErrorOutputLimit - finished.error_output.size();
    finished.error_output.append(buffer, std::min(room, static_cast<size_t>(count)));
  }
  ::close(errors);
  return finished;
}

}  // namespace compat
