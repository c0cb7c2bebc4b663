/*
 * Tests settings validation and the store that saves them along with the login item.
 * apply_settings takes a Settings and a JSON object of changes. It returns either the new Settings
 * or one error string that joins a sentence for each bad value. settings_from_file keeps what it
 * can read and leaves the rest at defaults. The store tests work in a scratch folder through paths
 * the fixture builds. They check owner-only atomic writes, refusal of a linked folder, undoing the
 * login item when the file cannot be written, and the busy answer while another holder has the
 * lock.
 */
#include "preferences/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/file_lock.h"
#include "platform/login_item.h"
#include "preferences/settings_store.h"
#include "test_support.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::ScratchFolder;

// Returns an empty string when the file cannot be opened, since the iterator then reads nothing.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Settings, EachBadValueIsAnsweredWithItsOwnSentence) {
  struct Case {
    json changes;
    std::string sentence;
  };
  // Each case carries one bad value, except the last, which has two. Its two sentences come joined
  // by a space, greeting name first, though sampleMinutes comes first in the literal.
  for (const Case& c : {
           Case{{{"greetingName", 7}}, "The greeting name must be text."},
           Case{{{"greetingName", "Ana\nBel"}},
                "The greeting name cannot hold line breaks or control characters."},
           Case{{{"greetingName", std::string(41, 'a')}},
                "The greeting name can be at most 40 characters long."},
           Case{{{"greetingName", "\xff"}}, "The greeting name must be valid text."},
           Case{{{"notifyCritical", "yes"}},
                "Notifications about a critical state must be on or off."},
           Case{{{"notifyLowSpace", 1}}, "Notifications about low free space must be on or off."},
           Case{{{"notifyFocus", nullptr}},
                "Notifications about little focus time left must be on or off."},
           Case{{{"startAtLogin", "true"}}, "Start at login must be on or off."},
           Case{{{"sampleMinutes", 10}},
                "The background check must be off (0) or every 5, 15 or 60 minutes."},
           Case{{{"sampleMinutes", 5.5}},
                "The background check must be off (0) or every 5, 15 or 60 minutes."},
           Case{{{"theme", "dark"}}, "Orvane has no setting named \"theme\"."},
           Case{{{"sampleMinutes", -5}, {"greetingName", 3}},
                "The greeting name must be text. The background check must be off (0) or every "
                "5, 15 or 60 minutes."},
       }) {
    // The result converts to false on refusal and exposes error() and value().
    auto applied = apply_settings(Settings{}, c.changes);
    ASSERT_FALSE(applied) << c.changes.dump();
    EXPECT_EQ(applied.error(), c.sentence) << c.changes.dump();
  }
}

TEST(Settings, GoodValuesChangeOnlyTheirFields) {
  // A sampleMinutes of 0 is accepted as the background check being off. The serialized form lists
  // every field in a fixed order, including the untouched defaults.
  auto applied = apply_settings(
      Settings{}, {{"greetingName", "Zoë"}, {"sampleMinutes", 0}, {"notifyFocus", false}});
  ASSERT_TRUE(applied) << applied.error();
  Settings expected;
  expected.greeting_name = "Zoë";
  expected.sample_minutes = 0;
  expected.notify_focus = false;
  EXPECT_EQ(applied.value(), expected);
  EXPECT_EQ(settings_json(expected),
            R"({"greetingName":"Zoë","notifyCritical":true,"notifyLowSpace":true,)"
            R"("notifyFocus":false,"sampleMinutes":0,"startAtLogin":false})");
}

TEST(Settings, ADamagedFileCostsOnlyWhatCannotBeRead) {
  // Unparseable text gives plain defaults instead of an error.
  EXPECT_EQ(settings_from_file("not json"), Settings{});
  Settings expected;
  expected.sample_minutes = 60;
  // The readable sampleMinutes is kept, the invalid notifyCritical falls back to its default, and
  // the unknown key x is ignored. apply_settings, by contrast, refuses unknown names.
  EXPECT_EQ(settings_from_file(R"({"sampleMinutes":60,"notifyCritical":"maybe","x":1})"), expected);
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  ScratchFolder home;
  // The program path holds a space and a dollar sign, so the login entry has to quote and escape
  // it.
  SettingsPlaces places() const {
    return {home.path() + "/config/orvane", home.path() + "/config/autostart",
            "/opt/My Apps/orvane$1"};
  }
};

TEST_F(SettingsStoreTest, ChangesAreStoredAtomicallyAndStartAtLoginWritesTheLoginItem) {
  SettingsStore store(places());
  EXPECT_EQ(store.load(), Settings{});
  auto changed = store.change({{"greetingName", "Ana"}, {"startAtLogin", true}});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(changed.value().start_at_login);

  SettingsStore another(places());  // a later start reads what was stored
  Settings loaded = another.load();
  EXPECT_EQ(loaded.greeting_name, "Ana");
  EXPECT_TRUE(loaded.start_at_login);
  const std::string entry = home.path() + "/config/autostart/orvane.desktop";
  // TryExec keeps the raw path. Exec quotes it and escapes the dollar sign with a backslash, which
  // the entry format then escapes once more, giving two backslashes in the file.
  EXPECT_EQ(read_text(entry),
            "[Desktop Entry]\nType=Application\nVersion=1.4\nName=Orvane\n"
            "Comment=Shows this computer's health score in the status area\n"
            "TryExec=/opt/My Apps/orvane$1\n"
            "Exec=\"/opt/My Apps/orvane\\\\$1\"\nIcon=orvane\nTerminal=false\nNoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Only the owner can read or write the settings file.
  EXPECT_EQ(std::filesystem::status(home.path() + "/config/orvane/settings.json").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // No temporary file is left beside it, only the lock file.
  std::set<std::string> files;
  for (const auto& each : std::filesystem::directory_iterator(home.path() + "/config/orvane")) {
    files.insert(each.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"settings.json", "settings.lock"}));

  // Turning the login item off removes the entry but leaves the other stored fields unchanged.
  ASSERT_TRUE(store.change({{"startAtLogin", false}}));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(store.load().greeting_name, "Ana");
}

TEST_F(SettingsStoreTest, ABadChangeStoresNothing) {
  SettingsStore store(places());
  ASSERT_TRUE(store.change({{"sampleMinutes", 15}}));
  // The valid sampleMinutes is refused along with the bad notifyFocus, so the stored 15 survives.
  auto refused = store.change({{"sampleMinutes", 60}, {"notifyFocus", "off"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Notifications about little focus time left must be on or off.");
  EXPECT_EQ(store.load().sample_minutes, 15);
}

TEST_F(SettingsStoreTest, ASettingsFolderThatIsALinkIsRefused) {
  std::filesystem::create_directories(home.path() + "/config");
  std::filesystem::create_directories(home.path() + "/elsewhere");
  // The settings folder itself is a link; the store refuses it and writes nothing into the link's
  // target.
  std::filesystem::create_directory_symlink(home.path() + "/elsewhere",
                                            home.path() + "/config/orvane");
  SettingsStore store(places());
  auto refused = store.change({{"sampleMinutes", 15}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Orvane could not open the folder ")) << refused.error();
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/elsewhere/settings.json"));
}

TEST_F(SettingsStoreTest, TheLoginItemIsTakenBackWhenTheFileCannotBeWritten) {
  SettingsStore store(places());
  ASSERT_TRUE(store.change({{"greetingName", "Ana"}}));
  // A folder in the file's place: the rename over it fails, whoever runs the test.
  const std::string file = home.path() + "/config/orvane/settings.json";
  std::filesystem::remove(file);
  // The subfolder keeps the folder non-empty, so replacing it by rename fails even for a
  // privileged user.
  std::filesystem::create_directories(file + "/held");
  const auto refused = store.change({{"startAtLogin", true}, {"sampleMinutes", 60}});
  ASSERT_FALSE(refused);
  // The login item written for startAtLogin is removed again, and the stored value stays off.
  EXPECT_EQ(refused.error(), "Orvane could not write settings.json: Is a directory.");
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/config/autostart/orvane.desktop"));
  EXPECT_FALSE(store.load().start_at_login);

  // And turned back on when turning it off cannot be stored.
  std::filesystem::remove_all(file);
  ASSERT_TRUE(store.change({{"startAtLogin", true}}));
  std::filesystem::remove(file);
  std::filesystem::create_directories(file + "/held");
  // The failed attempt to turn it off puts the login entry back, so entry and stored setting still
  // agree.
  ASSERT_FALSE(store.change({{"startAtLogin", false}}));
  EXPECT_TRUE(std::filesystem::exists(home.path() + "/config/autostart/orvane.desktop"));
}

TEST_F(SettingsStoreTest, AChangeWaitsForTheSettingsLockThenAnswersBusy) {
  using namespace std::chrono_literals;
  // The store waits only 30 ms for the lock, while the other holder below keeps it until its scope
  // ends.
  SettingsStore store(places(), 30ms);
  ASSERT_TRUE(store.change({{"sampleMinutes", 15}}));
  {
    // Another process's change in progress.
    auto other = FileLock::acquire(home.path() + "/config/orvane", "settings.lock", 1s, "busy");
    ASSERT_TRUE(other) << other.error();
    const auto refused = store.change({{"sampleMinutes", 60}, {"startAtLogin", true}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Another Orvane window is changing the settings. Try again in a moment.");
    // Neither the stored minutes nor the login entry change while the lock is held elsewhere.
    EXPECT_EQ(store.load().sample_minutes, 15);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/config/autostart/orvane.desktop"));
  }
  // Leaving the block releases the other lock, so the same kind of change now goes through.
  EXPECT_TRUE(store.change({{"sampleMinutes", 60}}));
  EXPECT_EQ(store.load().sample_minutes, 60);
}

TEST(Autostart, AProgramPathThatCannotBeWrittenIsRefused) {
  EXPECT_EQ(platform::login_item_entry("/opt/a\nb").error(),
            "Orvane cannot start at login from a folder whose name holds a line break or another "
            "control character.");
  EXPECT_EQ(platform::login_item_entry("/opt/\xff").error(),
            "Orvane cannot start at login from a folder whose name is not valid text.");
  // The percent sign is doubled, since desktop entries read % as the start of a field code.
  EXPECT_TRUE(platform::login_item_entry("/opt/100%/orvane")
                  .value()
                  .find("Exec=/usr/bin/env \"/opt/100%%/orvane\"") != std::string::npos);
}

}  // namespace
}  // namespace orvane
