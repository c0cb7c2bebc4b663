#pragma once

#include <string>

#include "models/today_orvane.h"

namespace orvane {

// The Today report as readable terminal text (for `orvane report`): score and state, the
// recommendation with its gain, the focus time left, the five domains with their status words and
// the applications that matter. Ends with a line break. Control characters of outside names show as
// visible escapes (the JSON keeps them as they are).
std::string format_report_text(const TodayOrvane& report);

}  // namespace orvane
