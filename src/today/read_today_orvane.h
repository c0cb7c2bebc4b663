#pragma once

#include "collectors/macos/system_snapshot.h"
#include "models/today_orvane.h"
#include "util/result.h"

namespace orvane {

// Samples the machine once and evaluates it into a Today report, leaving Orvane's own processes
// out. Blocking (about two seconds of tool sampling); call it from a worker thread. The only
// failure is a snapshot that could not be taken.
Result<TodayOrvane> read_today_orvane();

// The same with the sampling tools answered by `run_tool` (recorded or generated output) and the
// processes whose ids are in `own_processes` left out.
Result<TodayOrvane> read_today_orvane(const ToolRunner& run_tool,
                                      const std::set<int>& own_processes = {});

}  // namespace orvane
