#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Bytes in units of 1024: "1.5 GB" (one decimal), "512 MB", "2 KB", "1023 B"; rounded to
// nearest with ties to even.
std::string format_bytes(uint64_t bytes);

// "Under 1 second", "1 second", "{s} seconds", "{m} minutes" or "{m} minutes {r} seconds".
std::string duration_words(uint64_t seconds);

// "Healthy", "Good", "Getting tight" or "Needs care" for that much free space.
std::string storage_health(uint64_t free_bytes);

}  // namespace orvane
