#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvane {

// A known folder below the home folder and what every file found below it is.
struct ScanRoot {
  std::string_view folder;  // relative to the home folder
  std::string_view category;
  std::string_view owner;
  uint64_t threshold_bytes;  // smallest size recorded
};

// In walk order.
extern const std::array<ScanRoot, 9> kScanRoots;

}  // namespace orvane
