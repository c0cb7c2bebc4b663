#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/today_orvane.h"

namespace orvane {

// The Today report as readable terminal text (for `orvane report`): score and state, the
// recommendation with its gain, the focus time left, the five domains with their status words and
// the applications that matter. Ends with a line break. Control characters of outside names show as
// visible escapes (the JSON keeps them as they are).
std::string format_report_text(const TodayOrvane& report);

// The same with the first line naming `system` ("macOS", "Linux") and the measurement time as a
// local date and time ("Orvane Today (Linux, 2026-12-17 07:38 CET)").
std::string format_report_text(const TodayOrvane& report, std::string_view system);

// A "Unix {seconds}" measurement time as a local date and time ("2026-12-17 07:38 CET"); any other
// text unchanged.
std::string local_time_text(std::string_view collected_at);
// Seconds since 1970 as a local date and time; none before 1970 or past what the clock can show.
std::optional<std::string> local_time_text(int64_t seconds);

}  // namespace orvane
