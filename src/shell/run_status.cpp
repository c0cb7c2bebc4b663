#include "shell/run_status.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_text.h"
#include "platform/process.h"
#include "platform/system_calls.h"

extern char** environ;

namespace orvane {
namespace {

// Starts the program and returns its process id, or the errno of the first step that failed.
int spawn(const std::string& path, const std::string& program,
          const std::vector<std::string>& arguments, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions)) return error;
  posix_spawnattr_t attributes;
  if (int error = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  // The child starts with default signal handling and nothing blocked, whatever this thread had.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  int error = posix_spawnattr_setsigmask(&attributes, &none);
  if (!error) error = posix_spawnattr_setsigdefault(&attributes, &all);
  if (!error)
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (!error)
    error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  if (!error) error = platform::add_close_other_descriptors(&actions);
  if (!error) {
    // The tool gets the open-file limit Orvane started with, as every tool Orvane runs does.
    const Launch launch = launch_for(program, path, arguments);
    std::vector<char*> argv;
    for (const auto& argument : launch.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    error = ::posix_spawn(&pid, launch.path.c_str(), &actions, &attributes, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

Status run_status(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view message) {
  auto path = find_program(program);
  if (!path) return Failure{std::string(message) + ": " + path.error()};
  pid_t pid = 0;
  if (int error = spawn(path.value(), program, arguments, pid))
    return Failure{std::string(message) + ": " + errno_sentence(error)};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // Only EINTR can happen for our own child; anything else leaves nothing to wait for.
    if (errno != EINTR) return Failure{std::string(message) + "."};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Done{};
  return Failure{std::string(message) + "."};
}

}  // namespace orvane
