/*
 * Checks where each layout puts the trash, cache, download and named folders relative to HOME. The
 * Places fixture fixes HOME to /home/u, passes nullptr for the XDG data and cache variables, and
 * points XDG_CONFIG_HOME at a folder that does not exist. Each test then sets only the variables
 * it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/places.h"
#include "test_support.h"

namespace orvane::platform {
namespace {

using orvane::testing::ScopedEnv;
using orvane::testing::ScopedLayout;

class Places : public ::testing::Test {
 protected:
  ScopedEnv home_{"HOME", "/home/u"};
  ScopedEnv data_{"XDG_DATA_HOME", nullptr};
  ScopedEnv cache_{"XDG_CACHE_HOME", nullptr};
  ScopedEnv config_{"XDG_CONFIG_HOME", "/nonexistent-orvane-config"};
};

TEST_F(Places, MacosLayoutIsTheHomeFoldersOwnPlaces) {
  ScopedLayout layout(Layout::kMacos);
  ScopedEnv data("XDG_DATA_HOME", "/home/u/elsewhere");  // no effect on this layout
  EXPECT_EQ(trash_place()->files, "/home/u/.Trash");
  // The macOS layout has no trash info folder.
  EXPECT_EQ(trash_place()->info, std::nullopt);
  EXPECT_EQ(cache_folder(), "/home/u/Library/Caches");
  EXPECT_EQ(download_folder(), "/home/u/Downloads");
  EXPECT_EQ(named_folder(UserFolder::kDesktop), "/home/u/Desktop");
  EXPECT_EQ(
      std::vector<std::string_view>(installer_extensions().begin(), installer_extensions().end()),
      (std::vector<std::string_view>{"dmg", "pkg"}));
}

// Linux places come from XDG_DATA_HOME and XDG_CACHE_HOME when these are set, and otherwise from
// .local/share and .cache under home. A trailing slash and a "." step are normalised away.
TEST_F(Places, LinuxLayoutFollowsTheFreedesktopFolders) {
  ScopedLayout layout(Layout::kLinux);
  EXPECT_EQ(trash_place()->files, "/home/u/.local/share/Trash/files");
  EXPECT_EQ(trash_place()->info, "/home/u/.local/share/Trash/info");
  EXPECT_EQ(cache_folder(), "/home/u/.cache");
  EXPECT_EQ(download_folder(), "/home/u/Downloads");
  EXPECT_EQ(
      std::vector<std::string_view>(installer_extensions().begin(), installer_extensions().end()),
      (std::vector<std::string_view>{"deb", "rpm", "appimage"}));
  ScopedEnv data("XDG_DATA_HOME", "/home/u/data/");
  ScopedEnv cache("XDG_CACHE_HOME", "/home/u/./tmp-cache");
  EXPECT_EQ(trash_place()->files, "/home/u/data/Trash/files");
  EXPECT_EQ(cache_folder(), "/home/u/tmp-cache");
}

// A place outside home is refused even when reached through "..": /home/u/../v is /home/v.
TEST_F(Places, LinuxPlacesOutsideTheHomeFolderAreMissing) {
  ScopedLayout layout(Layout::kLinux);
  ScopedEnv data("XDG_DATA_HOME", "/srv/shared");
  ScopedEnv cache("XDG_CACHE_HOME", "/home/u/../v/.cache");
  EXPECT_EQ(trash_place(), std::nullopt);
  EXPECT_EQ(cache_folder(), std::nullopt);
}

TEST_F(Places, NoHomeFolderNoPlaces) {
  ScopedEnv home("HOME", "");
  // An empty HOME leaves every layout without places, and layout_name labels any failing case.
  for (const Layout each : {Layout::kMacos, Layout::kLinux}) {
    ScopedLayout layout(each);
    EXPECT_EQ(trash_place(), std::nullopt) << layout_name(each);
    EXPECT_EQ(cache_folder(), std::nullopt) << layout_name(each);
    EXPECT_EQ(download_folder(), std::nullopt) << layout_name(each);
  }
}

}  // namespace
}  // namespace orvane::platform
