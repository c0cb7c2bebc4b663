// Names in the Trash: the cutting rule on its own, and long names moved for real in both layouts.

#include "large_files/trash_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "large_files/scan.h"
#include "large_files/trash.h"
#include "platform/trash_info.h"
#include "review_home.h"
#include "test_support.h"
#include "util/utf8.h"

namespace orvane {
namespace {

using platform::Layout;
using testing::kMiB;
using testing::ReviewHome;
using testing::ScopedEnv;
using testing::ScopedLayout;

std::string repeat(std::string_view part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(TrashNames, FitsTheLimitKeepingTheStartAndTheExtension) {
  // "Orvane-1-2-" takes 11 of the 31 bytes, leaving 20 for the name.
  struct Case {
    const char* what;
    std::string name;
    std::string expected;  // after "Orvane-1-2-"
  };
  const std::vector<Case> cases{
      {"short", "short.iso", "short.iso"},
      {"exactly the room", "abcdefghijklmnop.iso", "abcdefghijklmnop.iso"},
      {"one byte over", "abcdefghijklmnopq.iso", "abcdefghijklmnop.iso"},
      {"no extension", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"cut inside a two-byte character", "a" + repeat("\u00e9", 10) + ".txt",
       "a" + repeat("\u00e9", 7) + ".txt"},
      {"cut inside a four-byte character", repeat("\U0001F600", 6) + ".md",
       repeat("\U0001F600", 4) + ".md"},
      {"extension of half the room", "abcdefghijklmnopqrst.123456789", "abcdefghij.123456789"},
      {"extension longer than half the room", "a." + std::string(30, 'b'),
       "a." + std::string(18, 'b')},
      {"hidden name", ".abcdefghijklmnopqrstuvwxyz", ".abcdefghijklmnopqrs"},
      {"not UTF-8", repeat("\xff\xfe", 15) + ".bin", repeat("\xff\xfe", 8) + ".bin"},
      {"a whole character inside a name that is not UTF-8", "abcdefghijklmn\u20ac\xff.txt",
       "abcdefghijklmn.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = trash_name("1-2", c.name, 31);
    EXPECT_EQ(fitted, "Orvane-1-2-" + c.expected);
    EXPECT_LE(fitted.size(), 31u);
  }
  // A limit that leaves no room for the name still gives a name that fits.
  EXPECT_EQ(trash_name("1-2", "a.iso", 8), "Orvane-1");
}

// Long names in the Downloads root, all moved in one go, in the layout under test.
class LongTrashNames : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { home.folder(".Trash"); }

  bool linux_layout() const { return GetParam() == Layout::kLinux; }
  std::string trash_files() const {
    return home.at(linux_layout() ? ".local/share/Trash/files" : ".Trash");
  }
  std::string record_of(const std::string& name) const {
    return home.at(".local/share/Trash/info/" + name + ".trashinfo");
  }
  // The longest name the Trash takes, asked of the folders the way a move must respect them.
  size_t name_limit() const {
    const auto limit = [](const std::string& folder) {
      return static_cast<size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    };
    if (!linux_layout()) return limit(trash_files());
    return std::min(limit(trash_files()),
                    limit(home.at(".local/share/Trash/info")) - platform::kTrashInfoSuffix.size());
  }
  // The scanned ids by file name.
  std::map<std::string, std::string> rescan() {
    const auto found = scan_large_files(registry);
    EXPECT_TRUE(found) << found.error();
    std::map<std::string, std::string> ids;
    if (found) {
      for (const LargeFile& file : found->files) ids[file.name] = file.id;
    }
    return ids;
  }

  ReviewHome home;
  ScopedLayout layout{GetParam()};
  ScopedEnv data{"XDG_DATA_HOME", nullptr};
  ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
  FileRegistry registry;
  PoisonableMutex storage_lock;
  TrashSeams seams{&registry, &storage_lock};
};

TEST_P(LongTrashNames, MoveUnderNamesThatFitAndKeepTheirExtension) {
  struct Case {
    std::string name;
    std::string extension;  // kept at the end when the name is cut
  };
  std::vector<Case> cases{
      {std::string(196, 'x') + ".iso", ".iso"},  // fits both Trashes
      {std::string(216, 'w') + ".iso", ".iso"},  // fits the macos Trash only
      {std::string(251, 'y') + ".iso", ".iso"},
      // The same start: only the ids keep their names apart.
      {std::string(240, 'z') + "1.iso", ".iso"},
      {std::string(240, 'z') + "2.iso", ".iso"},
      {repeat("\u20ac", 85), ""},
      {"a." + std::string(252, 'b'), ""},  // an "extension" longer than the room is cut
      {repeat("r\xe9sum\xe9 ", 35) + ".pdf", ".pdf"},
  };
  // Every offset against four-byte characters, so the cut falls inside one whatever the id.
  for (size_t shift = 0; shift < 4; ++shift) {
    cases.push_back({std::string(shift, 'a') + repeat("\U0001F600", 61) + ".iso", ".iso"});
  }
  std::map<ino_t, std::string> originals;  // by inode
  for (const Case& c : cases) {
    home.file("Downloads/" + c.name, 11 * kMiB);
    struct stat info {};
    ASSERT_EQ(::lstat(home.at("Downloads/" + c.name).c_str(), &info), 0);
    originals[info.st_ino] = c.name;
  }
  const auto ids = rescan();
  ASSERT_EQ(ids.size(), cases.size());
  std::vector<std::string> selected;
  for (const auto& [name, id] : ids) selected.push_back(id);
  const auto moved = move_to_trash(selected, seams);
  ASSERT_TRUE(moved) << moved.error();

  std::map<std::string, std::string> in_trash;  // original name -> name in the Trash
  for (const auto& entry : std::filesystem::directory_iterator(trash_files())) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    ASSERT_TRUE(originals.contains(info.st_ino)) << entry.path();
    in_trash[originals.at(info.st_ino)] = entry.path().filename().string();
  }
  ASSERT_EQ(in_trash.size(), cases.size());
  const size_t limit = name_limit();
  for (const Case& c : cases) {
    SCOPED_TRACE(decode_utf8_lossy(c.name));
    const std::string& name = in_trash.at(c.name);
    const std::string prefix = "Orvane-" + ids.at(c.name) + "-";
    EXPECT_FALSE(std::filesystem::exists(home.at("Downloads/" + c.name)));
    ASSERT_LE(name.size(), limit);
    if (prefix.size() + c.name.size() <= limit) {
      EXPECT_EQ(name, prefix + c.name);
    } else {
      // As much of the start as fits: at most a character's bytes are lost to the cut.
      EXPECT_GE(name.size() + 3, limit);
      ASSERT_TRUE(name.starts_with(prefix));
      ASSERT_TRUE(name.ends_with(c.extension));
      const std::string start =
          name.substr(prefix.size(), name.size() - prefix.size() - c.extension.size());
      EXPECT_TRUE(c.name.starts_with(start));
      if (!describe_invalid_utf8(c.name)) {
        EXPECT_FALSE(describe_invalid_utf8(name));
      }
    }
    if (linux_layout()) {
      std::ifstream record(record_of(name));
      std::ostringstream text;
      text << record.rdbuf();
      const auto info = platform::parse_trash_info(text.str());
      ASSERT_TRUE(info) << text.str();
      EXPECT_EQ(info->path, home.at("Downloads/" + c.name));
    }
  }
}

TEST_P(LongTrashNames, ACutNameAlreadyTakenIsNeverReplaced) {
  const std::string name = std::string(250, 'q') + ".iso";
  home.file("Downloads/" + name, 11 * kMiB);
  const auto ids = rescan();
  ASSERT_EQ(ids.size(), 1u);
  std::filesystem::create_directories(trash_files());
  std::filesystem::create_directories(home.at(".local/share/Trash/info"));
  const std::string taken = trash_files() + "/" + trash_name(ids.at(name), name, name_limit());
  std::ofstream(taken) << "someone else's";
  const auto moved = move_to_trash({ids.at(name)}, seams);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "Moved 0 files; Trash name collision. Scan again.");
  EXPECT_TRUE(std::filesystem::exists(home.at("Downloads/" + name)));
  std::ostringstream kept;
  kept << std::ifstream(taken).rdbuf();
  EXPECT_EQ(kept.str(), "someone else's");
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, LongTrashNames,
                         ::testing::Values(Layout::kMacos, Layout::kLinux),
                         [](const auto& case_info) {
                           return std::string(case_info.param == Layout::kLinux ? "Linux"
                                                                                : "Macos");
                         });

}  // namespace
}  // namespace orvane
