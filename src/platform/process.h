#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace orvane {

// The most kept of each output stream of a child, in bytes. Real tool output is far smaller (a
// full `ps` listing is well under a megabyte); a child that writes more is cut off there.
inline constexpr size_t kProcessOutputLimit = 16 * 1024 * 1024;

struct ProcessOutput {
  bool succeeded = false;          // exited normally with status 0, and no stream passed the limit
  int exit_status = -1;            // the status it exited with; -1 when a signal ended it
  bool output_over_limit = false;  // a stream passed kProcessOutputLimit and reading stopped
  bool timed_out = false;          // the time limit ran out and the child was killed
  std::string standard_output;
  std::string standard_error;
};

// Where a bare program name is looked for: the folder named by ORVANE_TOOLS_DIR first (when set),
// then each folder of PATH. A name with a '/' is used as it stands. Returns the full path, or the
// system's description of why there is none ("Permission denied" when the only files found are
// not executable).
Result<std::string> find_program(const std::string& program);

// Starts `program` directly (no shell) with `arguments`, standard input from `input_path`, the
// environment unchanged, a clean signal mask and default signal dispositions. Reads standard
// output and standard error together, so that a large output on either cannot block the child,
// and waits for the child itself: once it has exited and what is already in the pipes is read,
// the run ends, even if a descendant still holds the pipes open. No time limit applies unless
// one is given.
// Past kProcessOutputLimit on either stream reading stops, the pipes are closed (a child that
// writes on gets SIGPIPE) and the child is still waited for. The child is reaped on every path.
// On failure to start, the failure holds the system's description of the error.
//
// With a `time_limit`, a child still running when it runs out is killed (SIGKILL, the child
// alone) and reaped; the output then says `timed_out` and never `succeeded`.
Result<ProcessOutput> run_process(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input_path = "/dev/null",
                                  std::optional<std::chrono::milliseconds> time_limit = {});

// The descriptor number a child started by start_with_channel finds its channel at.
inline constexpr int kChildChannelDescriptor = 3;

// Starts `path` (a full path) directly with `arguments`, standard input from /dev/null, standard
// output and error shared with this process, a clean signal mask and default signal dispositions,
// and `channel` as its descriptor kChildChannelDescriptor; nothing else of ours is inherited. Does
// not wait: the caller reaps the child. The child's process id, or why it could not start.
Result<int> start_with_channel(const std::string& path, const std::vector<std::string>& arguments,
                               int channel);

// Starts `program` (found and launched as run_process does, so it gets the open-file limit this
// process started with) directly with `arguments`, standard input from /dev/null, its standard
// output onto our standard error and its standard error shared with ours, a clean signal mask and
// default signal dispositions; nothing else of ours is inherited. For a tool whose output is for
// the person running Orvane, while our own standard output carries answers. Does not wait: the
// caller reaps the child. The child's process id, or why it could not be found or started.
Result<int> start_with_output_to_error(const std::string& program,
                                       const std::vector<std::string>& arguments);

// Raises this process's soft limit of open files to its hard limit, so that a deep walk or many
// open folders never run short, and remembers the soft limit it had: every child that
// run_process starts from then on gets that soft limit back, since tools may rely on it (a
// select() loop breaks on descriptors past 1024). Call at start-up, before any thread. Nothing
// changes when the limit cannot be raised.
void raise_open_file_limit();

// The soft limit of open files that children get back, when start-up raised it.
std::optional<uint64_t> child_open_file_limit();

// What to execute for `program` (found at `resolved`) with `arguments`, so that the child gets the
// soft open-file limit this process started with: the program itself, or util-linux's prlimit
// setting that limit on itself and then executing the program. Every spawn of a tool uses it.
struct Launch {
  std::string path;
  std::vector<std::string> argv;  // argv[0] first
};
Launch launch_for(const std::string& program, const std::string& resolved,
                  const std::vector<std::string>& arguments);

// Makes sure descriptors 0, 1 and 2 are open, so that no pipe or file opened later takes their
// place. A closed standard output is replaced by /dev/null opened read-only, so that writing to it
// still fails ("Bad file descriptor") instead of vanishing. Call at start-up, before any thread.
void reserve_standard_descriptors();

}  // namespace orvane
