#pragma once

#include <string>

#include "large_files/file_registry.h"
#include "util/result.h"

namespace orvane {

// Shows one file of the last scan in the file manager through the platform's reveal tool and
// waits for the tool to end. Failures: kFilesBusy, "Scan again to review this file", the system's
// description when the tool cannot be started, "Finder could not reveal the file".
Status reveal(const std::string& id, FileRegistry& registry = files());

}  // namespace orvane
