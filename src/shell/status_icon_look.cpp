/*
 * Chooses the icon's disc and text colour pair for a health state string.
 */
#include "shell/status_icon_look.h"

namespace orvane {

StatusIconLook status_icon_look(std::string_view health_state) {
  if (health_state == "critical") return {0xb3261e, 0xffffff};
  if (health_state == "attention") return {0xe8a317, 0x07100f};
  return {0x2f6f25, 0xffffff};
}

}  // namespace orvane
