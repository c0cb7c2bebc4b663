#pragma once

#include "models/today_orvane.h"
#include "util/result.h"

namespace orvane {

// Samples the Mac once and evaluates it into a Today report. Blocking (about two seconds of tool
// sampling); call it from a worker thread. The only failure is a snapshot that could not be taken.
Result<TodayOrvane> read_today_orvane();

}  // namespace orvane
