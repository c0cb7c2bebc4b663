#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/user_dirs.h"

namespace orvane {

// A known folder below the home folder and what every file found below it is.
struct ScanRoot {
  std::string_view folder;  // relative to the home folder
  std::string_view category;
  std::string_view owner;
  uint64_t threshold_bytes;  // smallest size recorded
  // The user folder the layout places (platform::named_folder) instead of `folder`, when set.
  std::optional<platform::UserFolder> user_folder = std::nullopt;
};

// In walk order.
extern const std::array<ScanRoot, 12> kScanRoots;

}  // namespace orvane
