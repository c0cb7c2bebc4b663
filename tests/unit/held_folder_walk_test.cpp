// The walk down folders against a folder swapped for a symbolic link at each depth of the path:
// it refuses, never follows, and makes nothing where the link leads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_files.h"
#include "platform/held_folder.h"
#include "test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

constexpr size_t kDepth = 4;
const char* const kSteps[kDepth] = {"a", "b", "c", "d"};

// The steps [from, to) joined with '/'.
std::string steps(size_t from, size_t to) {
  std::string path;
  for (size_t i = from; i < to; ++i) {
    if (!path.empty()) path += '/';
    path += kSteps[i];
  }
  return path;
}

// Every path below `folder`, sorted, to see that nothing was made there.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool same_folder(int fd, const std::string& path) {
  struct stat opened {
  }, expected{};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &expected) == 0 &&
         opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino;
}

// tree/a/b/c/d, real, in a scratch folder of its own; decoy/, where a link put in place of one of
// them leads, holding the rest of the path so that following the link would succeed.
class Tree {
 public:
  Tree() {
    fs::create_directories(tree() + "/" + steps(0, kDepth));
    fs::create_directories(decoy());
  }
  std::string root() const { return scratch_.path(); }
  std::string tree() const { return scratch_.path() + "/tree"; }
  std::string decoy() const { return scratch_.path() + "/decoy"; }

  // Puts a link to decoy/ in place of the folder at `depth` (0: tree/a).
  void swap_for_link(size_t depth) const {
    const std::string place = tree() + "/" + steps(0, depth + 1);
    fs::rename(place, place + ".real");
    if (depth + 1 < kDepth) fs::create_directories(decoy() + "/" + steps(depth + 1, kDepth));
    fs::create_directory_symlink(decoy(), place);
  }

 private:
  ScratchFolder scratch_;
};

TEST(WalkAgainstLinks, EveryEntryPointRefusesALinkAtAnyDepthAndMakesNothingThere) {
  enum class Entry { kFromRoot, kBelowBase, kPlace };
  for (size_t depth = 0; depth < kDepth; ++depth) {
    for (const bool create : {false, true}) {
      for (const Entry entry : {Entry::kFromRoot, Entry::kBelowBase, Entry::kPlace}) {
        SCOPED_TRACE("link at depth " + std::to_string(depth) +
                     (create ? ", making" : ", opening") + ", entry " +
                     std::to_string(static_cast<int>(entry)));
        const Tree t;
        t.swap_for_link(depth);
        const std::vector<std::string> before = listing(t.decoy());
        // Making asks for two more folders below the last one, which would land in decoy/.
        const std::string relative = steps(0, kDepth) + (create ? "/new/newer" : "");
        WalkRules rules;
        rules.create = create;
        HeldFolder folder;
        if (entry == Entry::kFromRoot) {
          folder = hold_folder(t.tree() + "/" + relative, rules);
        } else if (entry == Entry::kPlace) {
          folder = hold_place(t.tree(), relative, rules);
        } else {
          const UniqueFd base(::open(t.tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
          ASSERT_TRUE(base.valid());
          folder = hold_folder_below(base.get(), relative, rules);
        }
        EXPECT_FALSE(folder.open());
        EXPECT_TRUE(folder.redirected()) << folder.error;
        EXPECT_EQ(listing(t.decoy()), before);
      }
    }
  }
}

TEST(WalkAgainstLinks, WithoutLinksEveryModeReachesTheFolder) {
  const Tree t;
  const UniqueFd base(::open(t.tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(base.valid());
  WalkRules making;
  making.create = true;
  const HeldFolder opened = hold_folder(t.tree() + "/" + steps(0, kDepth));
  ASSERT_TRUE(opened.open()) << opened.error;
  EXPECT_TRUE(same_folder(opened.fd.get(), t.tree() + "/" + steps(0, kDepth)));
  const HeldFolder made = hold_folder_below(base.get(), steps(0, kDepth) + "/new/newer", making);
  ASSERT_TRUE(made.open()) << made.error;
  EXPECT_TRUE(same_folder(made.fd.get(), t.tree() + "/" + steps(0, kDepth) + "/new/newer"));
  struct stat info {};
  ASSERT_EQ(::stat((t.tree() + "/" + steps(0, kDepth) + "/new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The home folder is taken by its path, a link the user made included.
  fs::create_directory_symlink(t.tree(), t.root() + "/home-link");
  const HeldFolder place = hold_place(t.root() + "/home-link", steps(0, kDepth));
  ASSERT_TRUE(place.open()) << place.error;
  EXPECT_TRUE(same_folder(place.fd.get(), t.tree() + "/" + steps(0, kDepth)));
}

TEST(WalkAgainstLinks, ParentStepsAreRefusedUnlessAllowedAndMissingFoldersAreNotMade) {
  const Tree t;
  WalkRules making;
  making.create = true;
  const std::string back = t.tree() + "/a/../a/b";
  EXPECT_TRUE(hold_folder(back).redirected());
  EXPECT_TRUE(hold_folder(back, making).redirected());
  WalkRules parent_steps;
  parent_steps.parent_steps = true;
  EXPECT_TRUE(hold_folder(back, parent_steps).open());

  const HeldFolder missing = hold_folder(t.tree() + "/a/missing/deeper");
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(fs::exists(t.tree() + "/a/missing"));
  EXPECT_EQ(hold_folder("relative/path").error, ENOENT);
}

// The folder files' walk lets the folders above the last one be links the user made, while the
// last one must be a real folder: a link there is refused whether opening or making.
TEST(WalkAgainstLinks, FolderFilesFollowOnlyLinksAboveTheLastFolder) {
  for (size_t depth = 0; depth < kDepth; ++depth) {
    for (const bool create : {false, true}) {
      SCOPED_TRACE("link at depth " + std::to_string(depth) + (create ? ", making" : ", opening"));
      const Tree t;
      t.swap_for_link(depth);
      const std::vector<std::string> before = listing(t.decoy());
      auto folder = open_folder_creating(t.tree() + "/" + steps(0, kDepth), create);
      if (depth + 1 == kDepth) {
        ASSERT_FALSE(folder.ok());
        EXPECT_TRUE(folder.error().starts_with("Orvane could not open the folder " + t.tree()))
            << folder.error();
        EXPECT_EQ(listing(t.decoy()), before);
      } else {
        ASSERT_TRUE(folder.ok()) << folder.error();
        EXPECT_TRUE(same_folder(folder->get(), t.decoy() + "/" + steps(depth + 1, kDepth)));
      }
    }
  }
}

}  // namespace
}  // namespace orvane
