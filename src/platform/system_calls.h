#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

// The calls whose form differs between the systems Orvane builds for. Each build platform
// implements them in its own folder (linux/ today); nothing outside src/platform/ makes them.
namespace orvane::platform {

// The modification time of `info` to the nanosecond.
timespec modification_time(const struct stat& info);

// The absolute path of the running program, when the system says it; for a program removed or
// replaced since it started, the path it was started from.
std::optional<std::string> executable_path();

// A pipe whose two ends are close-on-exec from the start. 0 or the errno value.
int open_cloexec_pipe(int fds[2]);

// Adds to `actions` the closing of every descriptor above standard error in the child, so nothing
// of ours leaks into it whoever opened it without close-on-exec. 0 or the errno value.
int add_close_other_descriptors(posix_spawn_file_actions_t* actions);

// The same for every descriptor above `last_kept`.
int add_close_descriptors_above(posix_spawn_file_actions_t* actions, int last_kept);

// A close-on-exec descriptor that becomes readable when the child `pid` exits, or -1 where the
// system has none (the caller then looks for the exit on a short poll interval).
int open_exit_notice(pid_t pid);

// The program that shows one file selected in the file manager, given "-R" and the path: the
// system's own on macOS, the stand-in (found like the other tools) elsewhere.
const char* reveal_tool();

}  // namespace orvane::platform
