/*
 * Tests the words shown to the user for each platform layout, how a file manager's name is read
 * from a desktop entry's text, and how the default file manager's name is found. words_for fills
 * fixed words for macOS, and on Linux it uses the file manager name it is given.
 * desktop_entry_name keeps only a plain Name key inside the [Desktop Entry] group.
 * find_file_manager_name runs an xdg-mime script, reads the desktop entry it names, and falls back
 * to generic words. The fixture points the tools and data folders at a scratch folder so no real
 * system setting reaches the lookup.
 */
#include "platform/words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace orvane::platform {
namespace {

// On Linux the file manager word is the name passed in, while the macOS words stay fixed.
TEST(Words, EachLayoutsWords) {
  const Words mac = words_for(Layout::kMacos, "Files");
  EXPECT_EQ(mac.computer, "Mac");
  EXPECT_EQ(mac.system, "macOS");
  EXPECT_EQ(mac.file_manager, "Finder");
  EXPECT_EQ(mac.settings, "System Settings");
  const Words linux_words = words_for(Layout::kLinux, "Files");
  EXPECT_EQ(linux_words.computer, "computer");
  EXPECT_EQ(linux_words.system, "the system");
  EXPECT_EQ(linux_words.file_manager, "Files");
  EXPECT_EQ(linux_words.settings, "Settings");
}

// Localized Name[..] keys, keys that only begin with Name, and a Name in another group such as a
// Desktop Action are skipped. Spaces and CRLF endings are trimmed. An empty name, a control
// character, invalid UTF-8 bytes, a name one past the limit, or no group at all all give no name.
TEST(Words, NameOfTheMainGroupOnly) {
  struct Case {
    std::string entry;
    std::optional<std::string> name;
  };
  for (const Case& c : {
           Case{"[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n", "Files"},
           Case{"[Desktop Entry]\r\nName[fr]=Fichiers\r\nName = Dolphin \r\n", "Dolphin"},
           Case{"[Desktop Action New]\nName=New Window\n[Desktop Entry]\nName=Thunar\n", "Thunar"},
           Case{"[Desktop Entry]\nNameX=Other\n", std::nullopt},
           Case{"[Desktop Entry]\nName=\n", std::nullopt},
           Case{"[Desktop Entry]\nName=Fi\x1b]0;les\n", std::nullopt},
           Case{"[Desktop Entry]\nName=\xff\xfe\n", std::nullopt},
           Case{"[Desktop Entry]\nName=" + std::string(kFileManagerNameLimit + 1, 'x') + "\n",
                std::nullopt},
           Case{"Name=Files\n", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(desktop_entry_name(c.entry), c.name) << c.entry;
  }
}

// xdg-mime answered by a script in ORVANE_TOOLS_DIR and desktop entries in XDG_DATA_HOME.
class FileManagerLookup : public ::testing::Test {
 protected:
  // The kde subfolder holds an entry whose id uses a dash for the folder, and the empty folder is
  // the only system data dir, so no installed entry can match.
  FileManagerLookup() {
    std::filesystem::create_directories(root_.path() + "/tools");
    std::filesystem::create_directories(root_.path() + "/data/applications/kde");
    std::filesystem::create_directories(root_.path() + "/empty");
  }
  void answer(const std::string& script_body) {
    root_.write("tools/xdg-mime", "#!/bin/sh\n" + script_body + "\n", true);
  }
  void entry(const std::string& relative, const std::string& text) {
    root_.write("data/applications/" + relative, text);
  }

  testing::ScratchFolder root_;
  // These members are initialized after root_ in declaration order, so root_.path() is already
  // valid here.
  const std::string tools_ = root_.path() + "/tools";
  const std::string data_ = root_.path() + "/data";
  const std::string empty_ = root_.path() + "/empty";
  // Each ScopedEnv is built after the strings it points at and lasts as long as the fixture.
  testing::ScopedEnv tools_env_{"ORVANE_TOOLS_DIR", tools_.c_str()};
  testing::ScopedEnv data_env_{"XDG_DATA_HOME", data_.c_str()};
  testing::ScopedEnv dirs_env_{"XDG_DATA_DIRS", empty_.c_str()};
};

TEST_F(FileManagerLookup, NameOfTheDefaultEntryElseTheGenericWords) {
  entry("org.example.Files.desktop", "[Desktop Entry]\nName=Files\n");
  entry("kde/dolphin.desktop", "[Desktop Entry]\nName=Dolphin\n");
  entry("nameless.desktop", "[Desktop Entry]\nExec=nameless\n");
  struct Case {
    std::string script;
    std::string name;
  };
  for (const Case& c : {
           Case{"echo org.example.Files.desktop", "Files"},
           Case{"printf 'kde-dolphin.desktop\\n'", "Dolphin"},
           Case{"echo nameless.desktop", "the file manager"},
           Case{"echo missing.desktop", "the file manager"},
           Case{"echo ../../etc/passwd.desktop", "the file manager"},
           Case{"echo", "the file manager"},
           Case{"echo org.example.Files.desktop; exit 3", "the file manager"},
       }) {
    answer(c.script);
    EXPECT_EQ(find_file_manager_name(), c.name) << c.script;
  }
  std::filesystem::remove(tools_ + "/xdg-mime");
  // With the script gone and PATH empty, xdg-mime cannot be run at all.
  testing::ScopedEnv no_path("PATH", empty_.c_str());
  EXPECT_EQ(find_file_manager_name(), "the file manager");
}

}  // namespace
}  // namespace orvane::platform
