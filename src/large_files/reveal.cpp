#include "large_files/reveal.h"

#include "platform/process.h"
#include "platform/system_calls.h"
#include "platform/words.h"

namespace orvane {

Status reveal(const std::string& id, FileRegistry& registry) {
  auto found = registry.with_files([&](FileRegistry::Files& content) -> Result<std::string> {
    const auto file = content.find(id);
    if (file == content.end()) return Failure{"Scan again to review this file"};
    return file->second.path;
  });
  if (!found) return Failure{kFilesBusy};
  if (!found->ok()) return Failure{found->error()};
  // The lock is released before the tool runs.
  const auto output = run_process(platform::reveal_tool(), {"-R", found->value()});
  if (!output) return Failure{output.error()};
  if (!output->succeeded) {
    return Failure{platform::capitalized(platform::words().file_manager) +
                   " could not reveal the file"};
  }
  return Done{};
}

}  // namespace orvane
