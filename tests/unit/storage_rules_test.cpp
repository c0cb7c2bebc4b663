// The shared tests of the storage care actions: settings, age, size, item texts, cache folder
// names, cache file ownership and installer names.

#include "storage_recovery/storage_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage_recovery/installed_applications.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::StorageHome;

// A user and group id other than the runner's; the chown and lchown calls to it are asserted to
// succeed, so this test needs the right to give files away to another owner.
constexpr uid_t kOtherUser = 4242;

TEST(StorageRules, AgeThresholdAcceptsOnlyPositiveWholeNumbers) {
  struct Case {
    const char* text;
    uint64_t days;
  };
  // Every rejected text falls back to the given 7: unset, zero, a sign of minus, spaces on either
  // side, words, fractions, the empty text, a doubled plus, a stray non-UTF-8 byte and twenty
  // nines, which overflow 64 bits. A single leading plus is accepted, so "+3" gives 3, and
  // 18446744073709551615, the largest 64-bit value, is kept exactly.
  for (const Case& c : {Case{nullptr, 7}, Case{"0", 7}, Case{"-3", 7}, Case{" 5", 7}, Case{"5 ", 7},
                        Case{"week", 7}, Case{"2.5", 7}, Case{"", 7}, Case{"+3", 3}, Case{"30", 30},
                        Case{"++3", 7}, Case{"\xff", 7}, Case{"99999999999999999999", 7},
                        Case{"18446744073709551615", 18446744073709551615u}}) {
    // A null text stands for the variable being unset, which the failure message prints as
    // "(unset)".
    ScopedEnv setting("ORVANE_INSTALLER_MIN_AGE_DAYS", c.text);
    EXPECT_EQ(age_threshold_days("ORVANE_INSTALLER_MIN_AGE_DAYS", 7), c.days)
        << (c.text ? c.text : "(unset)");
  }
}

TEST(StorageRules, OlderThanCountsWholeDaysAndNeverTheFuture) {
  StorageHome home;
  // Ages of 3.01 and 2.99 days sit either side of a 3-day threshold, so only a whole third day
  // counts.
  home.file("old", 1, 3.01);
  home.file("young", 1, 2.99);
  home.file("future", 1, -2);
  home.link("link-to-old", home.at("old"));
  home.age("link-to-old", 0);  // the link is new; what it points to is old
  EXPECT_TRUE(is_older_than(home.at("old"), 3));
  EXPECT_FALSE(is_older_than(home.at("young"), 3));
  // A file dated two days ahead is not older even than zero days.
  EXPECT_FALSE(is_older_than(home.at("future"), 0));
  // The link itself was just aged to now, so this passes only because its target's time is the one
  // compared.
  EXPECT_TRUE(is_older_than(home.at("link-to-old"), 3));
  EXPECT_FALSE(is_older_than(home.at("missing"), 0));
  // Days beyond any time span saturate instead of wrapping round to a small number.
  EXPECT_FALSE(is_older_than(home.at("old"), 18446744073709551615u / 1000));
}

TEST(StorageRules, PathSizeCountsOwnLengthsAndNeverFollowsLinks) {
  StorageHome home;
  home.file("outside/huge", 1'000'000);
  home.file("tree/a", 100);
  home.file("tree/sub/b", 20);
  home.folder("tree/empty");
  home.link("tree/sub/escape", home.at("outside"));
  ASSERT_EQ(::mkfifo(home.at("pipe").c_str(), 0600), 0);
  // A symbolic link's own size is the length of the path it stores, so "tree" totals 100 + 20 +
  // that length, not the million bytes behind the link.
  const uint64_t link_length = home.at("outside").size();
  EXPECT_EQ(path_size(home.at("tree")).value(), 120 + link_length);
  EXPECT_EQ(path_size(home.at("tree/sub/escape")).value(), link_length);
  EXPECT_EQ(path_size(home.at("tree/empty")).value(), 0u);
  // A named pipe counts as zero bytes.
  EXPECT_EQ(path_size(home.at("pipe")).value(), 0u);
  // A missing path is an error carrying the system's message text.
  EXPECT_EQ(path_size(home.at("missing")).error(), "No such file or directory");
}

TEST(StorageRules, RecoveryItemNamesAndShowsThePathUnderHome) {
  StorageHome home;
  // Only the first two texts, the kind and the reason, are checked below.
  const ItemTexts texts{"Trash item", "why", "High", "None"};
  const std::string file = home.file(".Trash/report.pdf", 5, 1);
  RecoveryItem item = recovery_item(file, 5, texts);
  EXPECT_EQ(item.name, "report.pdf");
  EXPECT_EQ(item.display_path, "~/.Trash/report.pdf");
  EXPECT_EQ(item.path, file);
  ASSERT_TRUE(item.modified.has_value());
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_EQ(*item.modified, modification_time(info));
  EXPECT_EQ(item.kind, "Trash item");
  EXPECT_EQ(item.reason, "why");

  // The root, a path ending in "..", and a last component that is not UTF-8 all give the fallback
  // name "Item".
  EXPECT_EQ(recovery_item("/", 0, texts).name, "Item");
  EXPECT_EQ(recovery_item(home.path() + "/.Trash/..", 0, texts).name, "Item");
  EXPECT_EQ(recovery_item(home.path() + "/.Trash/bad\xff", 0, texts).name, "Item");
  // A file that does not exist still yields an item, just with no modification time.
  EXPECT_FALSE(recovery_item(home.path() + "/.Trash/gone", 0, texts).modified.has_value());
  // Whole components only: a sibling whose name starts with the home folder's is not under it.
  EXPECT_EQ(recovery_item(home.path() + "-other/x", 0, texts).display_path,
            home.path() + "-other/x");
  // With HOME ending in a slash and the path holding a doubled slash, both are still matched
  // component by component to "~/Downloads/a.dmg".
  ScopedEnv slashed("HOME", (home.path() + "/").c_str());
  EXPECT_EQ(recovery_item(home.path() + "//Downloads/a.dmg", 0, texts).display_path,
            "~/Downloads/a.dmg");
}

TEST(StorageRules, SafeCacheFolderNames) {
  for (const char* safe : {"/h/Library/Caches/com.example.editor", "/h/c/Spotify", "/h/c/Caches",
                           "/h/c/com.apple.appstore", "/h/c/app"}) {
    // The plain app name, "Caches" itself and an App Store folder are all accepted.
    EXPECT_TRUE(is_safe_cache_dir(safe)) << safe;
  }
  for (const char* unsafe : {"/h/c/com.google.Chrome",
                             "/h/c/Mozilla",
                             "/h/c/com.apple.Safari.SafeBrowsing",
                             "/h/c/Firefox",
                             "/h/c/com.openai.chatgpt",
                             "/h/c/Claude",
                             "/h/c/com.microsoft.EDGEMAC",
                             "/h/c/Search",
                             "/h/c/com.apple.Notes",
                             "/h/c/CloudDocs",
                             "/h/c/com.apple.mail",
                             "/h/c/Thing.framework",
                             "/h/c/Helper.APP",
                             "/h/c/x.bundle",
                             "/h/c/x.plugin",
                             "/h/c/x.xpc",
                             "/h/c/bad\xff",
                             "/",
                             "",
                             "/h/c/..",
                             "/h/c/com.apple.Preferences",
                             "/h/c/KeychainProxy",
                             "/h/c/huggingface",
                             "/h/c/electron-builder"}) {
    // Rejected are browser, assistant, search, notes, cloud, mail, keychain and preferences
    // folders, bundle suffixes in any letter case, names that are not UTF-8, the root, the empty
    // path and "..".
    EXPECT_FALSE(is_safe_cache_dir(unsafe)) << unsafe;
  }
}

TEST(StorageRules, CacheFileRemovableByModeBitsAndOwnerIds) {
  StorageHome home;
  const std::string file = home.file("Library/Caches/tool/a.bin", 10, 30);
  const std::string folder = home.at("Library/Caches/tool");
  // The starting point is removable: an owner-writable file in an owner-writable, searchable
  // folder, all owned by the home folder's owner.
  EXPECT_TRUE(cache_file_removable(file));

  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);  // read-only for its owner (root still could write)
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);  // the folder cannot be written by its owner
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::chmod(folder.c_str(), 0655), 0);  // writable, not searchable, by its owner
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);

  // lchown changes the file itself; a file held by another user is refused even though its mode
  // bits allow it.
  ASSERT_EQ(::lchown(file.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::lchown(file.c_str(), ::getuid(), ::getgid()), 0);

  // A folder held by another user is refused in the same way.
  ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::chown(folder.c_str(), ::getuid(), ::getgid()), 0);

  // The owner that counts is the home folder's, not the one running Orvane.
  ASSERT_EQ(::chown(home.path().c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(cache_file_removable(file));
  ASSERT_EQ(::chown(home.path().c_str(), ::getuid(), ::getgid()), 0);

  // A missing file is refused, and so is any file once HOME is unset, since there is then no home
  // owner to compare against.
  EXPECT_FALSE(cache_file_removable(home.at("Library/Caches/tool/missing")));
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_FALSE(cache_file_removable(file));
}

TEST(StorageRules, InstallerNamesReduceToTheirLettersBeforeTheFirstDigit) {
  struct Case {
    const char* name;
    const char* reduced;
  };
  for (const Case& c :
       {Case{"Google Chrome 120", "googlechrome"}, Case{"Slack-4.41.105-macOS", "slack"},
        Case{"3DViewer", ""}, Case{"Editor.pro-5.17", "editorpro"},
        Case{"Editor Pro Setup 5", "editorprosetup"}, Case{"Caf\xc3\xa9 Tool", "caftool"},
        Case{"", ""}}) {
    // Letters are lowercased and kept until the first digit; dots, hyphens, spaces and the two
    // bytes of the accented letter are dropped, so a name that starts with a digit reduces to the
    // empty text.
    EXPECT_EQ(normalize_app_name(c.name), c.reduced) << c.name;
  }
}

TEST(StorageRules, InstalledApplicationsMatchEitherWay) {
  // Fixing the layout to macOS pins the default folders checked at the end.
  testing::ScopedLayout layout(platform::Layout::kMacos);
  testing::ScratchFolder applications, system_applications;
  for (const char* bundle : {"editor.pro.app", "3DViewer.app", "Notes.APP", "Mail.app.zip"}) {
    ASSERT_EQ(::mkdir((applications.path() + "/" + bundle).c_str(), 0755), 0);
  }
  ASSERT_EQ(::mkdir((system_applications.path() + "/Calculator.app").c_str(), 0755), 0);
  const std::vector<std::string> folders{applications.path(), system_applications.path(),
                                         applications.path() + "/missing"};
  for (const char* name : {"editorpro", "editorprosetup", "pro", "calculator", "calc"}) {
    // One reduced name containing the other counts as installed: "editorprosetup" contains
    // "editorpro", while "pro" and "calc" are contained in "editorpro" and "calculator".
    EXPECT_TRUE(application_appears_installed(name, folders)) << name;
  }
  // "viewer" is not "3DViewer": a name that begins with a digit reduces to nothing.
  for (const char* name : {"viewer", "notes", "mail", "slack", ""}) {
    // "Notes.APP" and "Mail.app.zip" do not end in ".app", so they are not seen, and an empty
    // reduced name never matches, not even against "3DViewer" reduced to nothing.
    EXPECT_FALSE(application_appears_installed(name, folders)) << name;
  }
  EXPECT_EQ(default_application_folders(),
            (std::vector<std::string>{"/Applications", "/System/Applications"}));
}

}  // namespace
}  // namespace orvane
