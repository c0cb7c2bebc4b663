#include "storage_recovery/open_file_gate.h"

#include "platform/process.h"

namespace orvane {

Status check_no_item_open(const std::string& lsof_path, const std::vector<RecoveryItem>& items) {
  std::vector<std::string> arguments{"-n", "-P", "-F", "n", "--"};
  for (const auto& item : items) arguments.push_back(item.path);
  auto output = run_process(lsof_path, arguments);
  if (!output) return Failure{kOpenCheckNotStarted};
  const ProcessOutput& ended = output.value();
  if (ended.exit_status != 1 || !ended.standard_output.empty() || !ended.standard_error.empty()) {
    return Failure{kCleanupFileOpen};
  }
  return Done{};
}

}  // namespace orvane
