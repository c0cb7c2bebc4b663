// A preview's items grouped by the folder that owns them: the rule on built estimates, then real
// previews in both layouts' places, with names of any bytes, down to the JSON the page reads.

#include "storage_recovery/preview_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission_engine/mission_json.h"
#include "storage_recovery/storage_actions.h"
#include "storage_recovery/storage_mission_provider.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using platform::Layout;
using testing::ScopedEnv;
using testing::ScopedLayout;
using testing::StorageHome;

// Bytes in one binary megabyte. The summaries show 3 * kMiB + 3 * kMiB as 6 MB and 4096 + 1024
// bytes as 5 KB, so sizes are printed in 1024-based units.
constexpr uint64_t kMiB = 1'048'576;

// Builds a listed item with only its path, size and folder flag set; every other field keeps its
// default.
RecoveryItem item(std::string path, uint64_t size, bool folder = false) {
  RecoveryItem made;
  made.path = std::move(path);
  made.size = size;
  made.folder = folder;
  return made;
}

// The group fields a test compares, with defaulted equality, so a whole vector of groups compares
// in one expectation.
struct GroupSeen {
  std::string name;
  std::string path;
  std::string summary;
  std::vector<uint32_t> indexes;
  friend bool operator==(const GroupSeen&, const GroupSeen&) = default;
};

// Prints a group on one line, so a failed vector comparison shows which group differs and how.
std::ostream& operator<<(std::ostream& out, const GroupSeen& group) {
  out << group.name << " | " << group.path << " | " << group.summary << " |";
  for (const uint32_t index : group.indexes) out << ' ' << index;
  return out;
}

// Copies each group's name, display path, summary and item indexes, in the order the groups came.
std::vector<GroupSeen> seen(const std::vector<MissionPreviewGroup>& groups) {
  std::vector<GroupSeen> out;
  for (const auto& group : groups) {
    out.push_back({group.name, group.path, group.summary, group.file_indexes});
  }
  return out;
}

// With group_by_first_folder, each item goes into the group of its first path component below the
// place. Items directly in the place, and items whose path merely starts with the place's text,
// form one group named after the place. Groups are sorted by total size, largest first; each lists
// its items' indexes in estimate order. Paths under HOME are shown with "~", and invalid bytes
// become the replacement character. A summary counts "items" rather than "files" when any item is
// a folder.
TEST(PreviewGroups, FirstFolderBelowThePlaceOrThePlaceItself) {
  ScopedEnv home("HOME", "/h");
  struct Case {
    const char* name;
    ActionEstimate estimate;
    std::vector<GroupSeen> expected;
  };
  ActionEstimate caches;
  caches.place = "/h/.cache";
  caches.place_name = "Caches";
  caches.group_by_first_folder = true;
  caches.items = {item("/h/.cache/pip/http-v2/3/blob", 3 * kMiB),
                  item("/h/.cache/thumbnails/large/a.png", 5 * kMiB),
                  item("/h/.cache/pip/http-v2/4/blob", 3 * kMiB),
                  // A neighbour whose name only starts like the place, and an item right in it.
                  item("/h/.cachex/odd/b", 10), item("/h/.cache/loose", 10),
                  item("/h/.cache/b\xFF"
                       "d/x",
                       2 * kMiB)};
  ActionEstimate trash;
  trash.place = "/h/.Trash";
  trash.place_name = "Trash";
  trash.items = {item("/h/.Trash/old folder", 4096, true), item("/h/.Trash/one.txt", 1024)};
  ActionEstimate ties;
  // The trailing slash on this place changes nothing in the group paths shown.
  ties.place = "/h/.cache/";
  ties.place_name = "Caches";
  ties.group_by_first_folder = true;
  ties.items = {item("/h/.cache/b/1", 5), item("/h/.cache/a/1", 7), item("/h/.cache/b/2", 2)};
  // No place is set, so the single group takes place_name and has an empty path.
  ActionEstimate one_file;
  one_file.place_name = "Downloads";
  one_file.items = {item("/h/Downloads/tool.deb", 110 * kMiB)};

  // In the ties case, b totals 5 + 2 = 7 B, the same as a, and stays first because its first item
  // comes first. Likewise pip's 3 + 3 MiB puts it ahead of thumbnails' 5 MiB.
  const Case cases[] = {
      {"caches by their first folder, largest group first",
       caches,
       {{"pip", "~/.cache/pip", "pip \u2014 2 files \u00b7 6 MB", {0, 2}},
        {"thumbnails", "~/.cache/thumbnails", "thumbnails \u2014 1 file \u00b7 5 MB", {1}},
        {"b\uFFFDd", "~/.cache/b\uFFFDd", "b\uFFFDd \u2014 1 file \u00b7 2 MB", {5}},
        {"Caches", "~/.cache", "Caches \u2014 2 files \u00b7 20 B", {3, 4}}}},
      {"a place with a folder in it counts items",
       trash,
       {{"Trash", "~/.Trash", "Trash \u2014 2 items \u00b7 5 KB", {0, 1}}}},
      {"equal groups keep the order of their first item",
       ties,
       {{"b", "~/.cache/b", "b \u2014 2 files \u00b7 7 B", {0, 2}},
        {"a", "~/.cache/a", "a \u2014 1 file \u00b7 7 B", {1}}}},
      {"no place: one group by the place's name",
       one_file,
       {{"Downloads", "", "Downloads \u2014 1 file \u00b7 110 MB", {0}}}},
      {"nothing listed, no group", ActionEstimate{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seen(preview_groups(c.estimate)), c.expected) << c.name;
  }
}

struct LayoutPlaces {
  Layout layout;
  const char* caches;
  const char* trash;
  const char* shown_caches;
  const char* shown_thumbnails;
  const char* shown_trash;
};

// Real previews: every listed item in one group, and every path the user reads starts "~/".
TEST(PreviewGroups, RealPreviewsInBothLayoutsGroupEveryListedItemOnce) {
  // Each row gives a layout's cache and trash folders relative to home, plus the "~" paths the
  // user should see for the pip, thumbnails and trash groups.
  const LayoutPlaces layouts[] = {
      {Layout::kMacos, "Library/Caches", ".Trash", "~/Library/Caches/pip",
       "~/Library/Caches/thumbnails", "~/.Trash"},
      {Layout::kLinux, ".cache", ".local/share/Trash/files", "~/.cache/pip", "~/.cache/thumbnails",
       "~/.local/share/Trash/files"},
  };
  for (const LayoutPlaces& places : layouts) {
    SCOPED_TRACE(places.caches);
    StorageHome home;
    ScopedLayout layout(places.layout);
    // Both XDG variables are given nullptr, so the cache folder is the home-based one that the
    // shown paths expect.
    ScopedEnv cache_home("XDG_CACHE_HOME", nullptr);
    ScopedEnv config_home("XDG_CONFIG_HOME", nullptr);
    const std::string caches = places.caches;
    const std::string trash = places.trash;
    // pip holds 3 + 2 MiB, summarised as 5 MB. The trash holds 4 + 1 MiB, and its "old folder"
    // makes its summary count items.
    home.file(caches + "/pip/http-v2/3/blob", 3 * kMiB, 30);
    home.file(caches + "/pip/http-v2/4/\xFF\xFE", 2 * kMiB, 30);
    home.file(caches + "/thumbnails/large/a.png", 1 * kMiB, 30);
    home.file(trash + "/report \xE9.pdf", 4 * kMiB, 1);
    home.file(trash + "/old folder/inner.bin", 1 * kMiB, 1);

    ReviewedEstimates store;
    StorageSystem system;
    system.application_folders = {};
    system.reviewed = &store;
    const StorageMissionProvider provider(system);

    auto cached = provider.preview(std::string(kCachesId));
    ASSERT_TRUE(cached) << cached.error();
    ASSERT_EQ(cached->files.size(), 3u);
    EXPECT_EQ(
        seen(cached->groups),
        (std::vector<GroupSeen>{
            {"pip", places.shown_caches, "pip \u2014 2 files \u00b7 5 MB", {0, 1}},
            {"thumbnails", places.shown_thumbnails, "thumbnails \u2014 1 file \u00b7 1 MB", {2}}}));
    // An item whose file name is not valid text is listed under the generic name "Item". Its path
    // keeps each invalid byte as a replacement character.
    EXPECT_EQ(cached->files[1].name, "Item");
    EXPECT_EQ(cached->files[1].path, std::string(places.shown_caches) + "/http-v2/4/\uFFFD\uFFFD");

    auto trashed = provider.preview(std::string(kEmptyTrashId));
    ASSERT_TRUE(trashed) << trashed.error();
    ASSERT_EQ(trashed->files.size(), 2u);
    EXPECT_EQ(seen(trashed->groups),
              (std::vector<GroupSeen>{
                  {"Trash", places.shown_trash, "Trash \u2014 2 items \u00b7 5 MB", {0, 1}}}));
    EXPECT_EQ(trashed->files[0].path, std::string(places.shown_trash) + "/report \uFFFD.pdf");

    // The page's keys: the existing ones as they were, the groups after them.
    const std::string json = to_json(*cached);
    // The JSON keeps the existing omittedCount key and appends groups after it. Each group carries
    // itemCount, a display size, the exact sizeBytes (5 * 1048576 = 5242880) and its fileIndexes.
    const std::string groups_key = R"(,"omittedCount":0,"groups":[{"name":"pip","path":")";
    EXPECT_NE(json.find(groups_key + places.shown_caches +
                        "\",\"summary\":\"pip \u2014 2 files \u00b7 5 MB\",\"itemCount\":2,"
                        "\"size\":\"5 MB\",\"sizeBytes\":5242880,\"fileIndexes\":[0,1]}"),
              std::string::npos)
        << json;
  }
}

}  // namespace
}  // namespace orvane
