/*
 * Checks that prefer_dark_theme reads portal value 1 as dark and 2 as light, and leaves every
 * other value, including 0 and the largest uint32, undecided.
 */
#include "shell/color_scheme.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ColorScheme, DarkAndLightAreToldAnythingElseLeavesTheThemeToDecide) {
  struct Case {
    uint32_t portal_value;
    std::optional<bool> dark;
  };
  for (const Case& c : {Case{0, std::nullopt}, Case{1, true}, Case{2, false}, Case{3, std::nullopt},
                        Case{0xffffffffu, std::nullopt}}) {
    EXPECT_EQ(prefer_dark_theme(c.portal_value), c.dark) << c.portal_value;
  }
}

}  // namespace
}  // namespace orvane
