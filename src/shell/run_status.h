#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace orvane {

// Starts `program` (looked up like every tool: ORVANE_TOOLS_DIR, then PATH) with `arguments`,
// waits for it to end without a time limit, and reports success or a failure built from
// `message`: "{message}: {error}" when it could not be started, "{message}." when it ended
// unsuccessfully (a non-zero exit or a signal).
//
// Its standard error is the application's. Its standard input is /dev/null and its standard
// output goes to the application's standard error: a command session reads requests from our
// standard input and answers on our standard output, and a tool must neither eat the one nor
// write into the other.
Status run_status(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view message);

}  // namespace orvane
