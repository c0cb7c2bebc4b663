#include "storage_recovery/storage_format.h"

#include <cstdio>

namespace orvane {
namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kGiB = kMiB * 1024;

// printf rounds the exact binary value to nearest, ties to even, in the default rounding mode.
std::string with_decimals(double value, int decimals, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

}  // namespace

std::string format_bytes(uint64_t bytes) {
  const auto value = static_cast<double>(bytes);
  if (bytes >= kGiB) return with_decimals(value / static_cast<double>(kGiB), 1, "GB");
  if (bytes >= kMiB) return with_decimals(value / static_cast<double>(kMiB), 0, "MB");
  if (bytes >= kKiB) return with_decimals(value / static_cast<double>(kKiB), 0, "KB");
  return std::to_string(bytes) + " B";
}

std::string duration_words(uint64_t seconds) {
  if (seconds == 0) return "Under 1 second";
  if (seconds == 1) return "1 second";
  if (seconds < 60) return std::to_string(seconds) + " seconds";
  // The wording is fixed: minutes and the remaining seconds have no singular form.
  const uint64_t minutes = seconds / 60, rest = seconds % 60;
  std::string words = std::to_string(minutes) + " minutes";
  if (rest != 0) {
    words += ' ';
    words += std::to_string(rest);
    words += " seconds";
  }
  return words;
}

std::string storage_health(uint64_t free_bytes) {
  if (free_bytes >= 40 * kGiB) return "Healthy";
  if (free_bytes >= 20 * kGiB) return "Good";
  if (free_bytes >= 10 * kGiB) return "Getting tight";
  return "Needs care";
}

}  // namespace orvane
