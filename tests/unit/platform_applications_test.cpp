/*
 * Checks how installed applications are found. parse_desktop_entry reads a desktop entry's text,
 * and desktop_application_names scans folders for .desktop files. deb_package_name and
 * parse_package_states turn installer names and dpkg-query output into package names.
 * installed_application_names picks .app folders or desktop entries according to the layout a
 * ScopedLayout selects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop_entries.h"
#include "platform/installed_packages.h"
#include "platform/places.h"
#include "test_support.h"

namespace orvane::platform {
namespace {

using orvane::testing::ScopedLayout;
using orvane::testing::ScratchFolder;

TEST(DesktopEntries, NameComesFromTheDesktopEntryGroupOnly) {
  // Only Name in the [Desktop Entry] group counts, so the action group and Name[fr] are ignored.
  // Spaces around the key and value are trimmed, the first Name wins, and a group line ending in
  // CR LF still matches.
  const auto entry = parse_desktop_entry(
      "# comment\n[Desktop Action new]\nName=New Window\n[Desktop Entry]\r\n"
      "Name[fr]=Éditeur\nName = Text Editor \nName=Second\nExec=x\n");
  EXPECT_EQ(entry.name, "Text Editor");
  EXPECT_FALSE(entry.hidden);
  EXPECT_TRUE(parse_desktop_entry("[Desktop Entry]\nHidden=true\n").hidden);
  EXPECT_EQ(parse_desktop_entry("Name=Outside\n").name, "");
}

TEST(DesktopEntries, StemsAndNamesOfVisibleEntries) {
  ScratchFolder data;
  const std::string apps = data.path() + "/applications";
  std::filesystem::create_directories(apps + "/nested.desktop");  // a folder: not read
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(apps + "/" + name) << text;
  };
  write("org.example.Editor.desktop", "[Desktop Entry]\nName=Text Editor\n");
  write("gone.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");
  write("noname.desktop", "[Desktop Entry]\nExec=x\n");
  write("readme.txt", "[Desktop Entry]\nName=Not An Entry\n");
  // Each visible entry gives its file stem and, when present, its Name. Hidden entries, other
  // extensions, folders and a missing folder add nothing.
  auto names = desktop_application_names({apps, data.path() + "/missing"});
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Text Editor", "noname", "org.example.Editor"}));
}

// The package name is what comes before the first underscore, or the whole stem, and .DEB counts
// too. A name starting with an upper-case letter or "-", a single character, or nothing is
// refused.
TEST(DebianPackages, PackageNameFromInstallerFileName) {
  const struct {
    const char* file;
    std::optional<std::string> package;
  } cases[] = {
      {"code_1.85.1-1702462158_amd64.deb", "code"},
      {"google-chrome-stable_current_amd64.deb", "google-chrome-stable"},
      {"libfoo++2.0_1_all.DEB", "libfoo++2.0"},
      {"plain.deb", "plain"},
      {"Upper_1_amd64.deb", std::nullopt},
      {"-rf_1.deb", std::nullopt},
      {"x_1.deb", std::nullopt},
      {"_1.deb", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(deb_package_name(c.file), c.package) << c.file;
}

TEST(DebianPackages, InstalledOnlyWhenStatusSaysInstalled) {
  // Each line is a name, a tab and a status. ii and hi count as installed, rc and iU do not, and a
  // name with a space or a line without a tab is dropped.
  EXPECT_EQ(
      parse_package_states("bash\tii \nold\trc \nhalf\tiU \nheld\thi \nbad name\tii\nno ii\n"),
      (std::set<std::string>{"bash", "held"}));
}

TEST(DebianPackages, AsksTheQueryProgramWithFixedArguments) {
  ScratchFolder tools;
  // The script records its arguments, prints two states, complains on stderr and exits 1, yet its
  // output is still used.
  tools.write("dpkg-query",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
              "printf 'editor\\tii \\nold\\trc \\n'\necho 'dpkg-query: no packages found' >&2\n"
              "exit 1\n",
              /*executable=*/true);
  const auto installed =
      installed_packages({"editor", "old", "Not-Valid", "missing"}, tools.path() + "/dpkg-query");
  EXPECT_EQ(installed, (std::set<std::string>{"editor"}));
  std::ifstream args(tools.path() + "/args");
  std::stringstream text;
  text << args.rdbuf();
  // The format argument itself ends in a newline, hence the blank line. "--" comes before the
  // names, and Not-Valid is left out.
  EXPECT_EQ(text.str(), "-W\n-f=${Package}\t${db:Status-Abbrev}\n\n--\neditor\nold\nmissing\n");
  // No program path, or a missing program, gives an empty set.
  EXPECT_TRUE(installed_packages({"editor"}, "").empty());
  EXPECT_TRUE(installed_packages({"editor"}, tools.path() + "/absent").empty());
}

TEST(InstalledApplications, EachLayoutReadsItsOwnKindOfEntry) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() + "/Editor Pro.app");
  std::filesystem::create_directories(folder.path() + "/Other.APP");
  std::ofstream(folder.path() + "/writer.desktop") << "[Desktop Entry]\nName=Word Writer\n";
  {
    ScopedLayout layout(Layout::kMacos);
    // On macOS only folders ending in exactly .app count, named without the suffix, so Other.APP
    // and the desktop file are ignored.
    EXPECT_EQ(installed_application_names({folder.path()}),
              (std::vector<std::string>{"Editor Pro"}));
    EXPECT_EQ(application_folders(),
              (std::vector<std::string>{"/Applications", "/System/Applications"}));
  }
  {
    ScopedLayout layout(Layout::kLinux);
    // On Linux the desktop file gives its stem and its Name, and the .app folders are ignored.
    EXPECT_EQ(installed_application_names({folder.path()}),
              (std::vector<std::string>{"writer", "Word Writer"}));
  }
}

}  // namespace
}  // namespace orvane::platform
