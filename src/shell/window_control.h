#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/desktop.h"
#include "util/result.h"

namespace orvane {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kStatusItemId = "orvane";

// Shows the window at the Today size (or the Quick check-in size) and tells the page which view
// to draw. Best effort: a missing window does nothing; a failing step does not stop the others.
void show_today(Desktop& desktop);
void show_quick_checkin(Desktop& desktop);

// The status item's tooltip word for the health state the page sends.
std::string_view health_word(std::string_view health_state);

// Puts the score in the status item's title and the health word in its tooltip, and the day's
// lowest score after it when there is one. No status item means nothing to do.
Status update_tray_score(Desktop& desktop, uint8_t system_score, std::string_view health_state,
                         std::optional<uint8_t> lowest_today = std::nullopt);

}  // namespace orvane
