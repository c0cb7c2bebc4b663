#pragma once

// The desktop's colour-scheme preference, as the settings portal states it
// (org.freedesktop.appearance color-scheme), turned into what the toolkit is told.

#include <cstdint>
#include <optional>

namespace orvane {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorScheme : uint32_t { kNoPreference = 0, kPreferDark = 1, kPreferLight = 2 };

// Whether the application should ask for the dark variant of its theme: yes for dark, no for
// light, and none (the theme's own choice) for no preference or a value the portal may add later.
std::optional<bool> prefer_dark_theme(uint32_t portal_value);

}  // namespace orvane
