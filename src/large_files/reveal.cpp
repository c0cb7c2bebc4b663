#include "large_files/reveal.h"

#include "util/process.h"

namespace orvane {
namespace {

#ifdef __APPLE__
constexpr const char* kRevealTool = "/usr/bin/open";
#else
// The Linux stand-in, found like the other tools (ORVANE_TOOLS_DIR, then PATH).
constexpr const char* kRevealTool = "open";
#endif

}  // namespace

Status reveal(const std::string& id, FileRegistry& registry) {
  auto found = registry.with_files([&](FileRegistry::Files& content) -> Result<std::string> {
    const auto file = content.find(id);
    if (file == content.end()) return Failure{"Scan again to review this file"};
    return file->second.path;
  });
  if (!found) return Failure{kFilesBusy};
  if (!found->ok()) return Failure{found->error()};
  // The lock is released before the tool runs.
  const auto output = run_process(kRevealTool, {"-R", found->value()});
  if (!output) return Failure{output.error()};
  if (!output->succeeded) return Failure{"Finder could not reveal the file"};
  return Done{};
}

}  // namespace orvane
