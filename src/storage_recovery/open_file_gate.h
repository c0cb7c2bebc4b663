#pragma once

#include <string>
#include <vector>

#include "storage_recovery/storage_records.h"
#include "util/result.h"

namespace orvane {

// Asks lsof (at `lsof_path`), in one invocation, whether any of the items, or anything inside an
// item that is a folder, is open. Passes only when lsof ends with status 1 and writes nothing at
// all: any output, any other ending, means a file is open or its use could not be checked.
// Items already gone are left out of the question (lsof fails on a path that is not there), and so
// is one that goes while lsof looks (the question is asked again without it, a few times at
// most). Answers, item by item, whether it was left out as gone; nothing is asked when all are.
Result<std::vector<bool>> check_no_item_open(const std::string& lsof_path,
                                             const std::vector<RecoveryItem>& items);

inline constexpr const char* kOpenCheckNotStarted =
    "Could not check whether cleanup files are open";
inline constexpr const char* kCleanupFileOpen =
    "A cleanup file is open or its use could not be checked. No files were removed. Close its "
    "owning app yourself and review again.";

}  // namespace orvane
