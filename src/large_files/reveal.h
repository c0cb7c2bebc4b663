#pragma once

#include <chrono>
#include <string>

#include "large_files/file_registry.h"
#include "util/result.h"

namespace orvane {

// How long the reveal tool may take. Showing a file is quick even when the file manager has to
// start first; a tool that takes longer is stuck and must not keep the command waiting.
inline constexpr std::chrono::milliseconds kRevealTimeLimit{20'000};

// Shows one file of the last scan in the file manager through the platform's reveal tool and
// waits for the tool to end, at most `time_limit` (a tool still running then is killed). Runs on
// a worker thread. Failures: kFilesBusy, "Scan again to review this file", the system's
// description when the tool cannot be started, "Finder could not reveal the file", "Finder did
// not show the file in time".
Status reveal(const std::string& id, FileRegistry& registry = file_registry(),
              std::chrono::milliseconds time_limit = kRevealTimeLimit);

}  // namespace orvane
