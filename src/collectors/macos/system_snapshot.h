#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "models/system_snapshot.h"
#include "platform/platform.h"
#include "util/result.h"

namespace orvane {

// Runs the seven tool invocations (eight under the linux layout) one after another and assembles
// one snapshot. Blocking (about two seconds of it are the tools' own sampling intervals); call it
// from a worker thread. Orvane's own processes (platform::orvane_process_ids) are left out of the
// applications and browsers.
Result<SystemSnapshot> collect_system_snapshot();

// Runs one tool by bare name with fixed arguments: its output, or the runner's failure sentence.
using ToolRunner = std::function<Result<std::string>(const std::string& program,
                                                     const std::vector<std::string>& arguments)>;

// The same with the tools answered by `run_tool` instead of run_command, in the same order and
// with the same arguments (for replaying recorded or generated tool output). The processes whose
// ids are in `own_processes` are left out. Under the linux layout applications and browsers are
// the processes of `account` only (the machine-wide figures stay whole), and a second process
// list with command lines and parents tells the browsers apart.
Result<SystemSnapshot> collect_system_snapshot(const ToolRunner& run_tool,
                                               const std::set<int>& own_processes = {});
Result<SystemSnapshot> collect_system_snapshot(const ToolRunner& run_tool,
                                               const std::set<int>& own_processes,
                                               platform::Layout layout, const std::string& account);

}  // namespace orvane
