#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace orvane {

struct ProcessOutput {
  bool succeeded = false;  // exited normally with status 0
  int exit_status = -1;    // the status it exited with; -1 when a signal ended it
  std::string standard_output;
  std::string standard_error;
};

// Where a bare program name is looked for: the folder named by ORVANE_TOOLS_DIR first (when set),
// then each folder of PATH. A name with a '/' is used as it stands. Returns the full path, or the
// system's description of why there is none.
Result<std::string> find_program(const std::string& program);

// Starts `program` directly (no shell) with `arguments`, standard input from `input_path` and the
// environment unchanged, and waits for it to end while reading standard output and standard error
// together, so that a large output on either cannot block the child. No time limit applies.
// On failure to start, the failure holds the system's description of the error.
Result<ProcessOutput> run_process(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input_path = "/dev/null");

}  // namespace orvane
