#include "platform/power.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "platform/linux/power_supply.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

// The first line of a small attribute file in `folder`; empty when it cannot be read. A pipe in
// its place gives nothing rather than waiting for a writer.
std::string read_attribute(int folder, const char* name) {
  int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  char buffer[64];
  ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got <= 0) return {};
  return std::string(trim(std::string_view(buffer, static_cast<size_t>(got))));
}

}  // namespace

PowerState read_power_state(const std::string& folder) {
  PowerState state;
  int root = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return state;
  DIR* listing = fdopendir(dup(root));
  if (listing == nullptr) {
    close(root);
    return state;
  }
  bool mains_online = false, battery_discharging = false;
  while (dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    // Supplies are links into the device tree; follow them once, relative to the folder.
    int supply = openat(root, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (supply < 0) continue;
    const std::string type = read_attribute(supply, "type");
    if (type == "Mains") {
      mains_online = mains_online || read_attribute(supply, "online") == "1";
    } else if (type == "Battery" && read_attribute(supply, "scope") != "Device") {
      // A device's own battery (a mouse's) says nothing about this machine's power.
      if (read_attribute(supply, "status") == "Discharging") battery_discharging = true;
      const std::string capacity = read_attribute(supply, "capacity");
      int percent = 0;
      auto [end, error] =
          std::from_chars(capacity.data(), capacity.data() + capacity.size(), percent);
      if (error == std::errc() && end == capacity.data() + capacity.size() && percent >= 0 &&
          percent <= 100) {
        if (!state.battery_percent || percent < *state.battery_percent)
          state.battery_percent = percent;
      }
    }
    close(supply);
  }
  closedir(listing);
  close(root);
  state.on_battery = battery_discharging && !mains_online;
  return state;
}

PowerState read_power_state() {
  return read_power_state("/sys/class/power_supply");
}

}  // namespace orvane::platform
