#pragma once

#include <string>

#include "models/today_orvane.h"

namespace orvane {

// The compact JSON the page receives from get_today_orvane: camelCase keys in a fixed order,
// enumerations as lower-case strings, 32-bit floats in shortest round-trip form, a missing primary
// reducer as null, and every list present even when empty.
std::string to_json(const TodayOrvane& report);

}  // namespace orvane
