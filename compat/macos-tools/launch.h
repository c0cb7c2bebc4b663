#pragma once

// Starting other programs directly (no shell), a bare program name found through PATH.

#include <string>
#include <vector>

namespace compat {

// Starts `arguments` (program first) as a desktop starts an application: in its own session, in
// `folder`, with no standard streams of ours and default signal handling, and does not wait for
// it. Returns 0, or the errno of why it could not be started.
int start_detached(const std::vector<std::string>& arguments, const std::string& folder);

// The same for `program` (a path) with `arguments` as its whole argument list (its own name
// first) and `environment` as its environment.
int start_detached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::vector<std::string>& environment);

struct Finished {
  int error = 0;             // errno when the program could not be started
  bool succeeded = false;    // exited with status 0
  std::string error_output;  // its standard error, at most 64 KiB
};

// Runs `arguments` with standard input and output on /dev/null and waits for it to end.
Finished run_and_wait(const std::vector<std::string>& arguments);

}  // namespace compat
