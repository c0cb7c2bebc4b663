#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// The evaluation's own texts for sizes, CPU, disk activity and shares. Units of 1024; numbers are
// written with '.' whatever the process locale is.

// "12.3 GB" from one GiB up, otherwise whole MiB: "512 MB".
std::string format_size(uint64_t bytes);
// "42%", "4.2%" or "<1%".
std::string format_cpu(float percent);
// "42 MB/s", "4.2 MB/s" or "<1 MB/s".
std::string format_disk_activity(float mb_per_second);
// "{used} of {total} swap", or "{used} swap" when no swap total is known.
std::string format_swap_usage(uint64_t used_bytes, uint64_t total_bytes);
// part ÷ whole as a whole percentage ("63%"); "0%" when whole is 0.
std::string format_percent(uint64_t part, uint64_t whole);

// A whole percentage as the report shows it ("63%") and as a number, rounded alike. The number is
// none only when it would not fit an int.
struct WholePercent {
  std::string text;
  std::optional<int> number;
};
// `percent` rounded to a whole number (ties to even, as format_fixed rounds).
WholePercent whole_percent(double percent);
// part ÷ whole as a whole percentage; 0 % when whole is 0.
WholePercent whole_percent_of(uint64_t part, uint64_t whole);

// `value` with a fixed number of decimals, ties going to the nearest even digit of the exact value.
std::string format_fixed(double value, int decimals);

}  // namespace orvane
