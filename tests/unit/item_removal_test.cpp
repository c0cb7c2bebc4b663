// Each reviewed item is checked again just before it is removed; the first failed check decides.

#include "storage_recovery/item_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage_recovery/storage_care_actions.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::StorageHome;

// The reviewed items of an estimate, by name.
std::map<std::string, RecoveryItem> reviewed(const Result<ActionEstimate>& estimate) {
  EXPECT_TRUE(estimate) << estimate.error();
  std::map<std::string, RecoveryItem> items;
  // Items are keyed by name and emplace keeps the first of any duplicate, so the tests use names
  // that are unique among the top-level entries of an estimate.
  for (const auto& item : estimate.value().items) items.emplace(item.name, item);
  return items;
}

// Folds a removal into one string, the error text on failure or a word for each success value, so
// every expectation below is a single string comparison.
std::string outcome(const RecoveryItem& item) {
  auto removed = remove_recovery_item(item);
  if (!removed) return removed.error();
  return removed.value() == ItemRemoval::kRemoved ? "removed" : "already gone";
}

TEST(ItemRemoval, TrashItemsAreRemovedOnlyAsReviewed) {
  StorageHome home;
  home.file(".Trash/same.txt", 10, 1);
  home.file(".Trash/touched.txt", 10, 1);
  home.file(".Trash/grown.txt", 10, 1);
  home.file(".Trash/gone.txt", 10, 1);
  home.file(".Trash/folder/a/b.txt", 10, 1);
  home.file(".Trash/gone-folder/c.txt", 10, 1);
  home.file("Documents/keep.txt", 7);
  home.link(".Trash/folder/a/documents", home.at("Documents"));
  home.link(".Trash/link", home.at("Documents/keep.txt"));
  // The estimate is taken before any change, so each item records the length, time and entry seen
  // at preview; the seven items are the Trash's top-level entries, since b.txt and c.txt sit
  // inside folders.
  auto items = reviewed(EmptyTrashAction().estimate());
  ASSERT_EQ(items.size(), 7u);

  home.age(".Trash/touched.txt", 0.5);
  {
    // A different length with the very same modification time.
    const std::string grown = home.at(".Trash/grown.txt");
    // Both times are saved before appending and written back after, so only the length differs and
    // the length check is tested on its own.
    struct stat before {};
    ASSERT_EQ(::lstat(grown.c_str(), &before), 0);
    std::ofstream(grown, std::ios::app) << "more";
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, grown.c_str(), times, 0), 0);
  }
  ::unlink(home.at(".Trash/gone.txt").c_str());
  // Removing the folder takes its file with it, so both the folder item and any record of a path
  // beneath it now point at nothing.
  std::filesystem::remove_all(home.at(".Trash/gone-folder"));
  // An item whose folder went with it is gone too.
  RecoveryItem inside = items.at("gone.txt");
  inside.path = home.at(".Trash/gone-folder/c.txt");
  EXPECT_TRUE(item_gone(inside));
  EXPECT_TRUE(item_gone(items.at("gone.txt")));
  EXPECT_FALSE(item_gone(items.at("same.txt")));

  // Each call checks its item again at removal time; changed items return the review message and
  // stay, missing ones report already gone.
  EXPECT_EQ(outcome(items.at("same.txt")), "removed");
  EXPECT_EQ(outcome(items.at("touched.txt")), "Item changed since preview. Review again.");
  EXPECT_EQ(outcome(items.at("grown.txt")), "Item changed since preview. Review again.");
  EXPECT_EQ(outcome(items.at("gone.txt")), "already gone");
  EXPECT_EQ(outcome(items.at("gone-folder")), "already gone");
  EXPECT_EQ(outcome(inside), "already gone");
  // The link's record matches, but the path check refuses the redirect, so the link stays and its
  // target is untouched.
  EXPECT_EQ(outcome(items.at("link")), "Item path changed or is redirected.");
  EXPECT_EQ(outcome(items.at("folder")), "removed");

  EXPECT_FALSE(home.exists(".Trash/same.txt"));
  EXPECT_FALSE(home.exists(".Trash/folder"));
  EXPECT_TRUE(home.exists(".Trash/touched.txt"));
  EXPECT_TRUE(home.exists(".Trash/grown.txt"));
  EXPECT_TRUE(home.exists(".Trash/link"));
  // The link inside the removed folder was removed itself, never followed.
  EXPECT_TRUE(home.exists("Documents/keep.txt"));
}

// Each copy of one good record differs in exactly one field, and each is refused; XOR with 1 flips
// the lowest bit, the smallest possible change. The untouched record still removes the file last,
// so the refused attempts left it in place.
TEST(ItemRemoval, ModificationTimeMustMatchToTheNanosecond) {
  StorageHome home;
  home.file(".Trash/a", 10, 1);
  auto items = reviewed(EmptyTrashAction().estimate());
  RecoveryItem item = items.at("a");
  RecoveryItem unrecorded = item;
  unrecorded.modified.reset();
  EXPECT_EQ(outcome(unrecorded), "Item changed since preview. Review again.");
  RecoveryItem off_by_one = item;
  off_by_one.modified->nanoseconds ^= 1;
  EXPECT_EQ(outcome(off_by_one), "Item changed since preview. Review again.");
  // Another entry under the same name: same time and length, another inode.
  RecoveryItem other_entry = item;
  other_entry.entry->inode ^= 1;
  EXPECT_EQ(outcome(other_entry), "Item changed since preview. Review again.");
  RecoveryItem other_size = item;
  other_size.size = 11;
  EXPECT_EQ(outcome(other_size), "Item changed since preview. Review again.");
  EXPECT_EQ(outcome(item), "removed");
}

// HOME is a symlink to the real home, so every recorded path runs through a redirect even though
// the file itself is unchanged.
TEST(ItemRemoval, ARedirectedHomeStopsEveryItem) {
  StorageHome real;
  real.file(".Trash/a", 10, 1);
  testing::ScratchFolder elsewhere;
  const std::string linked_home = elsewhere.path() + "/home";
  ASSERT_EQ(::symlink(real.path().c_str(), linked_home.c_str()), 0);
  ScopedEnv home("HOME", linked_home.c_str());
  auto items = reviewed(EmptyTrashAction().estimate());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.at("a").display_path, "~/.Trash/a");
  EXPECT_EQ(outcome(items.at("a")), "Item path changed or is redirected.");
  EXPECT_TRUE(real.exists(".Trash/a"));

  // Redundant separators in the recorded path are not a redirection.
  ScopedEnv slashed("HOME", (real.path() + "//").c_str());
  auto slashed_items = reviewed(EmptyTrashAction().estimate());
  EXPECT_EQ(outcome(slashed_items.at("a")), "removed");
}

TEST(ItemRemoval, OnlyRegularFilesAndFoldersAreRemoved) {
  StorageHome home;
  home.folder(".Trash");
  ASSERT_EQ(::mkfifo(home.at(".Trash/pipe").c_str(), 0600), 0);
  // The record is filled in by hand from lstat of the pipe, so time and entry match and only the
  // file type can fail the check.
  RecoveryItem pipe;
  pipe.name = "pipe";
  pipe.path = home.at(".Trash/pipe");
  pipe.kind = "Trash item";
  struct stat info {};
  ASSERT_EQ(::lstat(pipe.path.c_str(), &info), 0);
  pipe.modified = modification_time(info);
  pipe.entry = entry_id(info);
  EXPECT_EQ(outcome(pipe), "Orvane skipped this item because it is not a regular file or folder.");
  EXPECT_TRUE(home.exists(".Trash/pipe"));
}

TEST(ItemRemoval, CacheFilesAreCheckedForOwnerModeAndSafeFolders) {
  StorageHome home;
  for (const char* name : {"ok", "readonly", "foreign", "locked-folder/x"}) {
    home.file(std::string("Library/Caches/com.example.tool/") + name, 10, 30);
  }
  auto items = reviewed(ClearObsoleteCachesAction().estimate());
  ASSERT_EQ(items.size(), 4u);
  // Changed after the preview so the records still match: a read-only mode, another owner, and a
  // parent folder without write permission, which blocks unlinking x.
  ASSERT_EQ(::chmod(home.at("Library/Caches/com.example.tool/readonly").c_str(), 0400), 0);
  ASSERT_EQ(::chown(home.at("Library/Caches/com.example.tool/foreign").c_str(), 4242, 4242), 0);
  ASSERT_EQ(::chmod(home.at("Library/Caches/com.example.tool/locked-folder").c_str(), 0500), 0);
  const std::string protected_file = "Skipped a protected, busy or inaccessible cache file.";
  EXPECT_EQ(outcome(items.at("readonly")), protected_file);
  EXPECT_EQ(outcome(items.at("foreign")), protected_file);
  EXPECT_EQ(outcome(items.at("x")), protected_file);
  EXPECT_EQ(outcome(items.at("ok")), "removed");
  EXPECT_TRUE(home.exists("Library/Caches/com.example.tool/readonly"));
  EXPECT_TRUE(home.exists("Library/Caches/com.example.tool/foreign"));
  EXPECT_TRUE(home.exists("Library/Caches/com.example.tool/locked-folder/x"));

  // A folder renamed into a protected name after the preview, and a file outside any Caches.
  home.file("Library/Caches/com.example.other/sub/y", 10, 30);
  home.file("Library/NotCaches/tool/z", 10, 30);
  auto others = reviewed(ClearObsoleteCachesAction().estimate());
  ASSERT_TRUE(others.contains("y"));
  ASSERT_EQ(::rename(home.at("Library/Caches/com.example.other/sub").c_str(),
                     home.at("Library/Caches/com.example.other/Mail").c_str()),
            0);
  RecoveryItem renamed = others.at("y");
  renamed.path = home.at("Library/Caches/com.example.other/Mail/y");
  EXPECT_EQ(outcome(renamed), protected_file);
  // outside takes its time and entry from the real file z, so the only failing check is its place
  // outside any Caches folder.
  RecoveryItem outside = renamed;
  outside.path = home.at("Library/NotCaches/tool/z");
  struct stat info {};
  ASSERT_EQ(::lstat(outside.path.c_str(), &info), 0);
  outside.modified = modification_time(info);
  outside.entry = entry_id(info);
  EXPECT_EQ(outcome(outside), protected_file);
  EXPECT_TRUE(home.exists("Library/NotCaches/tool/z"));
}

TEST(ItemRemoval, EmptySafeCacheFoldersAreTidiedAway) {
  StorageHome home;
  home.folder("Library/Caches/com.example.a/empty/emptier");
  home.file("Library/Caches/com.example.b/kept/file", 5);
  home.folder("Library/Caches/com.example.b/gone");
  home.folder("Library/Caches/com.google.Chrome/empty");
  home.folder("Library/Caches/com.example.c/Thing.framework");
  home.folder("outside/empty");
  home.link("Library/Caches/link", home.at("outside"));
  // Empty folders go from the bottom up: emptier, then empty, then com.example.a itself. A folder
  // holding a file stays, some empty folders are kept by name, and the link is not followed.
  ASSERT_TRUE(remove_empty_cache_dirs());
  EXPECT_FALSE(home.exists("Library/Caches/com.example.a"));
  EXPECT_FALSE(home.exists("Library/Caches/com.example.b/gone"));
  EXPECT_TRUE(home.exists("Library/Caches/com.example.b/kept/file"));
  EXPECT_TRUE(home.exists("Library/Caches/com.google.Chrome/empty"));
  EXPECT_TRUE(home.exists("Library/Caches/com.example.c/Thing.framework"));
  EXPECT_TRUE(home.exists("outside/empty"));
  EXPECT_TRUE(home.exists("Library/Caches"));

  // Without HOME there is nowhere to look, so the call fails with an error rather than doing
  // nothing.
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(remove_empty_cache_dirs().error(), "Orvane could not find your home folder.");
}

TEST(ItemRemoval, EmptyingCachesWithoutCachesFolder) {
  StorageHome home;
  // A home with no Caches folder is a success with nothing to tidy; a Caches that is a plain file
  // fails when listed, with the system's not-a-directory text.
  EXPECT_TRUE(remove_empty_cache_dirs());
  home.file("Library/Caches", 3);
  EXPECT_EQ(remove_empty_cache_dirs().error(), "Could not read cache folders: Not a directory");
}

}  // namespace
}  // namespace orvane
