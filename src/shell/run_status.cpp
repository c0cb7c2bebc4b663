#include "shell/run_status.h"

#include <sys/wait.h>

#include <cerrno>

#include "platform/process.h"

namespace orvane {

Status run_status(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view message) {
  auto started = start_with_output_to_error(program, arguments);
  if (!started) return Failure{std::string(message) + ": " + started.error()};
  const pid_t pid = started.value();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // Only EINTR can happen for our own child; anything else leaves nothing to wait for.
    if (errno != EINTR) return Failure{std::string(message) + "."};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Done{};
  return Failure{std::string(message) + "."};
}

}  // namespace orvane
