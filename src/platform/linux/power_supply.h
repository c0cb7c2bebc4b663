#pragma once

#include <string>

#include "platform/power.h"

// The Linux reader behind read_power_state(), open to the tests' own supply folders.
namespace orvane::platform {

// Reads the power supplies under `folder`, laid out as the kernel's /sys/class/power_supply: a
// folder (or link) per supply with its "type", "online", "scope", "status" and "capacity".
PowerState read_power_state(const std::string& folder);

}  // namespace orvane::platform
