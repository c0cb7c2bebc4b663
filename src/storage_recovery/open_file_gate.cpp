#include "storage_recovery/open_file_gate.h"

#include <algorithm>
#include <optional>

#include "platform/process.h"
#include "storage_recovery/item_removal.h"

namespace orvane {
namespace {

// How often the question is asked when items keep going while lsof looks.
constexpr int kAttempts = 3;

// Why lsof did not clear the items; said as a sentence only when the check gives up.
enum class OpenCheckFault {
  kNotStarted,    // lsof could not be run
  kOpenOrUnclear  // lsof found an item open, or answered in a way that clears nothing
};

const char* sentence_of(OpenCheckFault fault) {
  return fault == OpenCheckFault::kNotStarted ? kOpenCheckNotStarted : kCleanupFileOpen;
}

// Nothing when lsof says that none of the items not `gone` is open.
std::optional<OpenCheckFault> ask_lsof(const std::string& lsof_path,
                                       const std::vector<RecoveryItem>& items,
                                       const std::vector<bool>& gone) {
  // A folder counts as open when anything below it is: "+D" makes lsof look through the whole
  // folder (by device and inode, links inside not followed). Folders come before "--", after
  // which lsof takes every argument as a name.
  std::vector<std::string> arguments{"-n", "-P", "-F", "n"};
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].folder && !gone[i]) {
      arguments.push_back("+D");
      arguments.push_back(items[i].path);
    }
  }
  arguments.push_back("--");
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].folder && !gone[i]) arguments.push_back(items[i].path);
  }
  auto output = run_process(lsof_path, arguments);
  if (!output) return OpenCheckFault::kNotStarted;
  const ProcessOutput& ended = output.value();
  if (ended.exit_status != 1 || !ended.standard_output.empty() || !ended.standard_error.empty()) {
    return OpenCheckFault::kOpenOrUnclear;
  }
  return std::nullopt;
}

// Marks the items that are gone by now; true when any was not marked before.
bool mark_gone(const std::vector<RecoveryItem>& items, std::vector<bool>& gone) {
  bool more = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!gone[i] && item_gone(items[i])) {
      gone[i] = true;
      more = true;
    }
  }
  return more;
}

}  // namespace

Result<std::vector<bool>> check_no_item_open(const std::string& lsof_path,
                                             const std::vector<RecoveryItem>& items) {
  std::vector<bool> gone(items.size(), false);
  (void)mark_gone(items, gone);
  for (int attempt = 1;; ++attempt) {
    // lsof without a name would list every open file on the machine.
    if (std::find(gone.begin(), gone.end(), false) == gone.end()) return gone;
    const auto fault = ask_lsof(lsof_path, items, gone);
    if (!fault) return gone;
    // Only an answer about the items is worth asking again, once some of them have gone.
    if (*fault != OpenCheckFault::kOpenOrUnclear || attempt == kAttempts ||
        !mark_gone(items, gone)) {
      return Failure{sentence_of(*fault)};
    }
  }
}

}  // namespace orvane
