/*
 * Maps the portal's raw value to true for dark, false for light, and none for anything else.
 */
#include "shell/color_scheme.h"

namespace orvane {

std::optional<bool> prefer_dark_theme(uint32_t portal_value) {
  switch (static_cast<ColorScheme>(portal_value)) {
    case ColorScheme::kPreferDark:
      return true;
    case ColorScheme::kPreferLight:
      return false;
    case ColorScheme::kNoPreference:
      break;
  }
  return std::nullopt;
}

}  // namespace orvane
