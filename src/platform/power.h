#pragma once

#include <optional>
#include <string>

namespace orvane::platform {

// What the power supply says, where it can be read.
struct PowerState {
  bool on_battery = false;
  std::optional<int> battery_percent;  // 0 to 100
};

// Reads the power supplies under `folder` (the kernel's /sys/class/power_supply on Linux). A
// machine without a battery, or one whose supply cannot be read, is on mains power.
PowerState read_power_state(const std::string& folder = "/sys/class/power_supply");

}  // namespace orvane::platform
