/*
 * Looks up the path for a scan id under the registry lock, then runs the platform's reveal tool
 * with "-R" and the path, and turns the tool's outcome into sentences named after the platform's
 * file manager.
 */
#include "large_files/reveal.h"

#include "platform/process.h"
#include "platform/system_calls.h"
#include "platform/words.h"

namespace orvane {

Status reveal(const std::string& id, FileRegistry& registry, std::chrono::milliseconds time_limit) {
  auto found = registry.with_files([&](FileRegistry::Files& content) -> Result<std::string> {
    const auto file = content.find(id);
    if (file == content.end()) return Failure{"Scan again to review this file"};
    return file->second.path;
  });
  // An empty optional means a lock holder ended abnormally.
  if (!found) return Failure{kFilesBusy};
  // The inner failure is the id missing from the last scan.
  if (!found->ok()) return Failure{found->error()};
  // The lock is released before the tool runs.
  const auto output =
      run_process(platform::reveal_tool(), {"-R", found->value()}, "/dev/null", time_limit);
  if (!output) return Failure{output.error()};
  const std::string file_manager = platform::capitalized(platform::words().file_manager);
  // A tool killed at the time limit is reported as late, not as failed.
  if (output->timed_out) return Failure{file_manager + " did not show the file in time"};
  if (!output->succeeded) return Failure{file_manager + " could not reveal the file"};
  return Done{};
}

}  // namespace orvane
