// What each storage care action finds in a prepared home folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "storage_recovery/storage_care_actions.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::StorageHome;

// Collects the item names and sorts them, so the expected lists below can be written
// alphabetically whatever order the walk found the items in.
std::vector<std::string> names(const ActionEstimate& estimate) {
  std::vector<std::string> found;
  for (const auto& item : estimate.items) found.push_back(item.name);
  std::sort(found.begin(), found.end());
  return found;
}

// Three HOME values are tried: a null one, an empty one and a relative path. Each of the three
// actions must turn every one of them down with the same sentence, so only an absolute home folder
// is accepted.
TEST(StorageActions, EveryEstimateNeedsAHomeFolder) {
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv unset("HOME", home);
    // A lambda fills the vector because a braced list cannot hold unique_ptr:
    // std::initializer_list elements are const and cannot be moved out.
    const std::vector<std::unique_ptr<StorageCareAction>> actions = [] {
      std::vector<std::unique_ptr<StorageCareAction>> list;
      list.push_back(std::make_unique<EmptyTrashAction>());
      list.push_back(std::make_unique<DeleteDownloadedInstallersAction>());
      list.push_back(std::make_unique<ClearObsoleteCachesAction>());
      return list;
    }();
    for (const auto& action : actions) {
      auto estimate = action->estimate();
      // ASSERT stops this iteration before error() is read from a success, and the streamed
      // action_id names the action that did not refuse.
      ASSERT_FALSE(estimate) << action->action_id();
      EXPECT_EQ(estimate.error(), "Orvane could not find your home folder.");
    }
  }
}

// A missing place is not an error: each estimate succeeds with no items and a total of 0. A place
// that exists but cannot be listed fails the whole estimate instead of passing as empty.
TEST(StorageActions, MissingPlacesHaveNothingAndUnlistableOnesSaySo) {
  StorageHome home;
  // Each Result is taken by value from the braced list of the three estimates made against the
  // bare home.
  for (auto estimate :
       {EmptyTrashAction().estimate(), DeleteDownloadedInstallersAction().estimate(),
        ClearObsoleteCachesAction().estimate()}) {
    ASSERT_TRUE(estimate);
    EXPECT_TRUE(estimate.value().items.empty());
    EXPECT_EQ(estimate_total(estimate.value()), 0u);
  }
  // A Trash that exists but cannot be listed (root lists every folder, so it is a file here).
  home.file(".Trash", 10);
  // Listing a file as a folder fails with ENOTDIR, whose system text "Not a directory" ends the
  // error.
  auto trash = EmptyTrashAction().estimate();
  ASSERT_FALSE(trash);
  // The error is "Could not read ", then the absolute path, then ": " and the system's sentence.
  EXPECT_EQ(trash.error(), "Could not read " + home.path() + "/.Trash: Not a directory");
  home.file("Library/Caches", 10);
  EXPECT_EQ(ClearObsoleteCachesAction().estimate().error(),
            "Could not read " + home.path() + "/Library/Caches: Not a directory");
}

// Only entries that take bytes are listed: the zero-byte file, the empty folder and the named pipe
// stay out, while a folder counts as one item holding the bytes of everything below it.
TEST(StorageActions, TrashListsEverythingThatOccupiesBytes) {
  StorageHome home;
  home.file(".Trash/photo.jpg", 3000);
  home.file(".Trash/project/src/main.c", 400);
  home.file(".Trash/project/README", 50);
  home.file(".Trash/zero", 0);
  home.folder(".Trash/empty-folder");
  home.file("secret", 9000);
  // The link points outside Trash at the 9000-byte file "secret", so the total shows whether the
  // target is counted or the link itself.
  const std::string link = home.link(".Trash/shortcut", home.at("secret"));
  ASSERT_EQ(::mkfifo(home.at(".Trash/pipe").c_str(), 0600), 0);

  auto estimate = EmptyTrashAction().estimate();
  ASSERT_TRUE(estimate);
  const ActionEstimate& found = estimate.value();
  EXPECT_EQ(names(found), (std::vector<std::string>{"photo.jpg", "project", "shortcut"}));
  // Worked total: 3000 for photo.jpg, 400 + 50 = 450 for project, plus the link's own lstat size,
  // which is the length of its target path string, not the 9000 bytes it points to.
  EXPECT_EQ(estimate_total(found), 3000 + 450 + home.at("secret").size());
  for (const auto& item : found.items) {
    EXPECT_EQ(item.kind, "Trash item");
    EXPECT_EQ(item.reason,
              "This item is already in Trash, so it has already been removed from active work.");
    EXPECT_EQ(item.confidence, "High");
    EXPECT_EQ(item.interruption, "None");
    // display_path shows the home folder as "~", followed by the Trash folder and the item's name.
    EXPECT_EQ(item.display_path, "~/.Trash/" + item.name);
  }
  EXPECT_EQ(found.action_id, "empty-trash");
  EXPECT_EQ(found.title, "Empty Trash");
  EXPECT_EQ(found.description, "Remove everything already in Trash.");
  EXPECT_EQ(found.risk, "Low. This permanently removes items that are already in Trash.");
  EXPECT_EQ(found.confidence_reason,
            "The items are already in Trash, which means they have already been removed from "
            "active work.");
}

// Only regular .dmg and .pkg files of 30 days count, in any letter case. Recent, future-dated,
// empty, wrongly named, folder and link entries stay out, even where the name ends in an installer
// extension.
TEST(StorageActions, InstallersAreOldDmgAndPkgFilesOnly) {
  StorageHome home;
  // The scratch folder plays the application folder passed to the action, and editor.pro.app
  // inside it decides which downloads count as already installed.
  testing::ScratchFolder applications;
  ASSERT_EQ(::mkdir((applications.path() + "/editor.pro.app").c_str(), 0755), 0);
  home.file("Downloads/Tool.DMG", 100, 30);
  home.file("Downloads/Editor.pro-5.17.dmg", 200, 30);
  home.file("Downloads/Editor Pro Setup 5.pkg", 300, 30);
  home.file("Downloads/3DViewer-8.dmg", 400, 30);
  home.file("Downloads/recent.dmg", 100, 2);
  // A negative age gives a modification time in the future, which must not pass for an old file.
  home.file("Downloads/future.dmg", 100, -30);
  home.file("Downloads/archive.dmg.zip", 100, 30);
  home.file("Downloads/empty.dmg", 0, 30);
  home.file("Downloads/Notes.txt", 100, 30);
  // A name that is only the extension, with nothing before the dot, is left out.
  home.file("Downloads/.dmg", 100, 30);
  home.file("Downloads/Bundle.app/Contents/x", 100, 30);
  home.file("Downloads/Folder.pkg/inside.dmg", 100, 30);
  // The folder is aged too, so only its being a folder keeps Folder.pkg out.
  home.age("Downloads/Folder.pkg", 30);
  home.file("elsewhere/Real.dmg", 100, 30);
  home.link("Downloads/Link.dmg", home.at("elsewhere/Real.dmg"));
  // The link itself is made old, so only its being a link keeps it out while its target sits
  // outside Downloads.
  home.age("Downloads/Link.dmg", 30);

  DeleteDownloadedInstallersAction action({applications.path()});
  auto estimate = action.estimate();
  ASSERT_TRUE(estimate);
  EXPECT_EQ(names(estimate.value()),
            (std::vector<std::string>{"3DViewer-8.dmg", "Editor Pro Setup 5.pkg",
                                      "Editor.pro-5.17.dmg", "Tool.DMG"}));
  const std::string installed =
      "The app appears to already be installed. Keeping this file is only useful if you want an "
      "offline reinstall copy.";
  const std::string plain =
      "This is an old installer or archive. Removing it will not remove an installed app or your "
      "documents.";
  for (const auto& item : estimate.value().items) {
    // Both Editor files get the installed reason although neither name equals editor.pro.app
    // exactly, while 3DViewer-8.dmg and Tool.DMG get the plain one.
    const bool editor = item.name.starts_with("Editor");
    EXPECT_EQ(item.reason, editor ? installed : plain) << item.name;
    EXPECT_EQ(item.kind, "Downloaded installer");
  }

  struct Setting {
    const char* value;
    size_t count;  // items at least that many days old: 30-day-old four, 2-day-old one
  };
  // "0", "-3", " 5" and "soon" all leave the four 30-day files, so none of them brings in the
  // 2-day file. "+1" sets a one-day minimum and adds recent.dmg, for 5, while future.dmg stays
  // out. "31" is older than every file and leaves 0.
  for (const Setting& s : {Setting{"0", 4}, Setting{"-3", 4}, Setting{" 5", 4}, Setting{"soon", 4},
                           Setting{"+1", 5}, Setting{"31", 0}}) {
    ScopedEnv setting("ORVANE_INSTALLER_MIN_AGE_DAYS", s.value);
    EXPECT_EQ(action.estimate().value().items.size(), s.count) << s.value;
  }
}

// Only files inside a subfolder of Caches are taken. Loose top-level files, named browser folders,
// framework bundles, links, and files that are recent, empty, read-only or owned by someone else
// all stay out.
TEST(StorageActions, CachesWalkOnlySafeFoldersForOldRemovableFiles) {
  StorageHome home;
  home.file("Library/Caches/loose.bin", 100, 60);
  home.file("Library/Caches/com.example.editor/old.bin", 100, 60);
  home.file("Library/Caches/com.example.editor/deep/er/older.bin", 200, 60);
  home.file("Library/Caches/com.example.editor/new.bin", 100, 3);
  home.file("Library/Caches/com.example.editor/empty.bin", 0, 60);
  home.file("Library/Caches/com.example.editor/Thing.framework/x.bin", 100, 60);
  home.file("Library/Caches/com.example.editor/readonly.bin", 100, 60);
  home.file("Library/Caches/com.example.editor/foreign.bin", 100, 60);
  home.file("Library/Caches/com.google.Chrome/x.bin", 100, 60);
  home.file("Library/Caches/Mozilla/x.bin", 100, 60);
  home.file("Library/Caches/com.apple.Safari.SafeBrowsing/x.bin", 100, 60);
  home.file("outside/target.bin", 100, 60);
  home.link("Library/Caches/com.example.editor/link.bin", home.at("outside/target.bin"));
  home.link("Library/Caches/linked-folder", home.at("outside"));
  // Mode 0444 leaves the owner without write permission, and such a file is expected to stay out.
  ASSERT_EQ(::chmod(home.at("Library/Caches/com.example.editor/readonly.bin").c_str(), 0444), 0);
  // Handing the file to another uid needs root, and the ASSERT requires it to succeed, so this
  // test expects a privileged run.
  ASSERT_EQ(::chown(home.at("Library/Caches/com.example.editor/foreign.bin").c_str(), 4242, 4242),
            0);

  auto estimate = ClearObsoleteCachesAction().estimate();
  ASSERT_TRUE(estimate);
  EXPECT_EQ(names(estimate.value()), (std::vector<std::string>{"old.bin", "older.bin"}));
  for (const auto& item : estimate.value().items) {
    EXPECT_EQ(item.kind, "Temporary file");
    EXPECT_EQ(item.reason,
              "Your application can recreate this automatically if it needs it again.");
    EXPECT_EQ(item.confidence, "Medium");
    EXPECT_EQ(item.interruption, "The app may open slightly slower the first time after cleaning.");
  }
  // With a two-day minimum the 3-day-old new.bin qualifies, while empty.bin stays out because it
  // holds no bytes.
  ScopedEnv younger("ORVANE_CACHE_MIN_AGE_DAYS", "2");
  EXPECT_EQ(names(ClearObsoleteCachesAction().estimate().value()),
            (std::vector<std::string>{"new.bin", "old.bin", "older.bin"}));
}

// Each cache item's record points at its own file, wherever in the tree it was found, and a
// folder its owner cannot write keeps its own files out without hiding its safe sub-folders.
TEST(StorageActions, CacheItemsRecordTheirOwnPlaceSizeAndTime) {
  // Files at several depths and in two app folders check that each record keeps its own full path
  // rather than its folder's.
  StorageHome home;
  const std::vector<std::pair<std::string, uint64_t>> expected{
      {"Library/Caches/com.example.editor/deep/er/older.bin", 200},
      {"Library/Caches/com.example.editor/top.bin", 100},
      {"Library/Caches/com.example.viewer/a.bin", 300},
      {"Library/Caches/com.example.viewer/locked/open/c.bin", 400}};
  for (const auto& [relative, size] : expected) home.file(relative, size, 60);
  // b.bin's 500 bytes sit directly in the folder that is closed to writing below, so they must be
  // missing from the total.
  home.file("Library/Caches/com.example.viewer/locked/b.bin", 500, 60);
  // Mode 0555 takes write permission from the folder: its own file is left out, yet open/c.bin
  // below it is still expected.
  ASSERT_EQ(::chmod(home.at("Library/Caches/com.example.viewer/locked").c_str(), 0555), 0);

  auto estimate = ClearObsoleteCachesAction().estimate();
  // Write permission comes back before any ASSERT can return, so a failed estimate cannot leave
  // the folder locked.
  ASSERT_EQ(::chmod(home.at("Library/Caches/com.example.viewer/locked").c_str(), 0755), 0);
  ASSERT_TRUE(estimate);
  // Exactly the four expected files are listed, which also proves b.bin is absent.
  ASSERT_EQ(estimate.value().items.size(), expected.size());
  for (const auto& [relative, size] : expected) {
    const std::string path = home.at(relative);
    const auto item = std::find_if(estimate.value().items.begin(), estimate.value().items.end(),
                                   [&](const RecoveryItem& found) { return found.path == path; });
    ASSERT_NE(item, estimate.value().items.end()) << relative;
    EXPECT_EQ(item->name, path.substr(path.rfind('/') + 1));
    EXPECT_EQ(item->display_path, "~/" + relative);
    EXPECT_EQ(item->size, size);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    // modified must equal the time derived from lstat of the file itself, not of its folder.
    EXPECT_EQ(item->modified, modification_time(info)) << relative;
  }
  // 200 + 100 + 300 + 400 = 1000, with the locked folder's 500 bytes excluded.
  EXPECT_EQ(estimate_total(estimate.value()), 1000u);
}

}  // namespace
}  // namespace orvane
