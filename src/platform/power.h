#pragma once

#include <optional>

namespace orvane::platform {

// What the power supply says, where it can be read.
struct PowerState {
  bool on_battery = false;
  std::optional<int> battery_percent;  // 0 to 100
};

// What this machine's power supplies say now. A machine without a battery, or one whose supply
// cannot be read, is on mains power. Each build platform reads its own (linux/power.cpp: the
// kernel's /sys/class/power_supply).
PowerState read_power_state();

}  // namespace orvane::platform
