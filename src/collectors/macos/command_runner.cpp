/*
 * Runs a tool through run_process and turns each way it can fail into a sentence naming the
 * program.
 */
#include "collectors/macos/command_runner.h"

#include "platform/process.h"
#include "util/utf8.h"

namespace orvane {

Result<std::string> run_command(const std::string& program,
                                const std::vector<std::string>& arguments) {
  auto finished = run_process(program, arguments);
  if (!finished) return Failure{"Could not run " + program + ": " + finished.error()};
  // Size is checked before exit status, so an over-large output is reported even when the tool
  // also failed.
  if (finished->output_over_limit) {
    return Failure{program + " output was larger than " +
                   std::to_string(kProcessOutputLimit / (1024 * 1024)) + " MB."};
  }
  if (!finished->succeeded) return Failure{program + " returned a non-zero status."};
  if (auto fault = describe_invalid_utf8(finished->standard_output)) {
    return Failure{program + " output was not UTF-8: " + *fault};
  }
  return std::move(finished.value().standard_output);
}

}  // namespace orvane
