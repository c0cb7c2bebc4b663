#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::platform {

struct VolumeSpace {
  uint64_t free_bytes = 0;  // available to this user
  uint64_t total_bytes = 0;
};

// The space of the volume that holds `path`; none when it cannot be read.
std::optional<VolumeSpace> volume_space(const std::string& path);

}  // namespace orvane::platform
