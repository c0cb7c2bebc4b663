#pragma once

#include <string_view>

namespace orvane {

// The longest stretch of history anyone may ask for: 30 days.
inline constexpr int kMaxHistoryHours = 720;
// The same figure as the sentences that name the limit write it.
inline constexpr std::string_view kMaxHistoryHoursText = "720";

namespace history_limits_detail {
constexpr int digits_value(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}
}  // namespace history_limits_detail
static_assert(history_limits_detail::digits_value(kMaxHistoryHoursText) == kMaxHistoryHours);

}  // namespace orvane
