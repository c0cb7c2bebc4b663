#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// Colours as 0xRRGGBB.
struct StatusIconLook {
  uint32_t disc;
  uint32_t text;
};

// The colours of the status icon that carries the score, by the health state the page sends:
// green when healthy, amber for attention, red when critical. Any other state reads as healthy,
// as the tooltip's health word does. Each pair keeps the score readable on the disc.
StatusIconLook status_icon_look(std::string_view health_state);

// The start icon: a dark disc, a green ring and a white heart.
inline constexpr uint32_t kIconDisc = 0x07100f;
inline constexpr uint32_t kIconRing = 0x579b44;
inline constexpr uint32_t kIconHeart = 0xffffff;

}  // namespace orvane
