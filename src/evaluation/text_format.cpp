/*
 * Turns byte counts, CPU and disk rates and shares into short report texts. Every number goes
 * through format_fixed, which uses std::to_chars, so the decimal point never depends on the
 * locale. whole_percent pairs the text with an int rounded the same way, and whole_percent_of and
 * format_percent build on it.
 */
#include "evaluation/text_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orvane {

std::string format_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  char buffer[400];  // the widest double in fixed notation needs 309 digits plus decimals
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string format_size(uint64_t bytes) {
  const double gib = static_cast<double>(bytes) / 1073741824.0;
  // 1.5 GiB (1610612736 bytes) gives "1.5 GB". 1073741823 bytes falls to the MiB branch and rounds
  // to "1024 MB".
  if (gib >= 1.0) return format_fixed(gib, 1) + " GB";
  const double mib = static_cast<double>(bytes) / 1048576.0;
  return format_fixed(mib, 0) + " MB";
}

std::string format_cpu(float percent) {
  if (percent >= 10.0f) return format_fixed(percent, 0) + "%";
  if (percent >= 1.0f) return format_fixed(percent, 1) + "%";
  return "<1%";
}

std::string format_disk_activity(float mb_per_second) {
  if (mb_per_second >= 10.0f) return format_fixed(mb_per_second, 0) + " MB/s";
  if (mb_per_second >= 1.0f) return format_fixed(mb_per_second, 1) + " MB/s";
  return "<1 MB/s";
}

std::string format_swap_usage(uint64_t used_bytes, uint64_t total_bytes) {
  if (total_bytes != 0)
    return format_size(used_bytes) + " of " + format_size(total_bytes) + " swap";
  return format_size(used_bytes) + " swap";
}

std::string format_percent(uint64_t part, uint64_t whole) {
  return whole_percent_of(part, whole).text;
}

WholePercent whole_percent(double percent) {
  WholePercent shown{format_fixed(percent, 0) + "%", 0};
  // format_fixed writes "0" for what is not finite; otherwise both round ties to even (the
  // default rounding mode).
  if (!std::isfinite(percent)) return shown;
  // nearbyint follows the current rounding mode, which is ties to even by default, so 62.5 gives
  // 62 in both the text and the number.
  const double rounded = std::nearbyint(percent);
  // Values outside int's range keep their text but get no number, for example 1e12 percent from a
  // huge part over a whole of 1.
  if (rounded < static_cast<double>(std::numeric_limits<int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<int>::max())) {
    shown.number.reset();
  } else {
    shown.number = static_cast<int>(rounded);
  }
  return shown;
}

WholePercent whole_percent_of(uint64_t part, uint64_t whole) {
  if (whole == 0) return whole_percent(0.0);
  const double share = static_cast<double>(part) / static_cast<double>(whole);
  return whole_percent(share * 100.0);
}

}  // namespace orvane
