// The storage care and the move of reviewed files in both layouts: one table of cases where the
// behaviour is the same, each case run in each layout's places, then what only the linux layout
// does (the desktop Trash's records, the user's named folders, desktop entries).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "large_files/scan.h"
#include "large_files/trash.h"
#include "platform/trash_info.h"
#include "review_home.h"
#include "storage_recovery/storage_care_actions.h"
#include "storage_recovery/storage_mission_provider.h"
#include "storage_recovery/storage_texts.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using platform::Layout;
using testing::ScopedEnv;
using testing::ScopedLayout;
using testing::StorageHome;
using testing::StorageTools;

// Where each layout keeps the places, relative to the home folder.
struct Places {
  // The paths of one layout, each relative to the home folder, used both to prepare files and to
  // build expected names.
  Layout layout;
  const char* trash;
  const char* caches;
  const char* installer;  // an installer extension of the layout
};

// The macOS entry is kLayouts[0] and the linux one kLayouts[1], which later tests index directly.
constexpr Places kLayouts[] = {
    {Layout::kMacos, ".Trash", "Library/Caches", "dmg"},
    {Layout::kLinux, ".local/share/Trash/files", ".cache", "deb"},
};

// The character is cast to unsigned char before toupper, since passing a negative char value to it
// is undefined.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_of(const ActionEstimate& estimate) {
  std::vector<std::string> names;
  for (const auto& item : estimate.items) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A home folder with the layout's places; XDG variables are cleared so the defaults hold.
struct LayoutHome {
  // The layout is switched when the object is built and restored when it is destroyed, together
  // with the XDG variables it clears.
  explicit LayoutHome(const Places& layout_places)
      : places(layout_places), layout(layout_places.layout) {}
  std::string trash(const std::string& name) const {
    return std::string(places.trash) + "/" + name;
  }
  std::string cache(const std::string& name) const {
    return std::string(places.caches) + "/" + name;
  }
  // The Places are held by reference, so a LayoutHome must not outlive the entry it is given; the
  // kLayouts entries are static.
  const Places& places;
  StorageHome home;
  ScopedLayout layout;
  ScopedEnv data{"XDG_DATA_HOME", nullptr};
  ScopedEnv cache_env{"XDG_CACHE_HOME", nullptr};
  ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
  // The shared data folders are set to a path that is not expected to exist, so nothing outside
  // the prepared home is read from them.
  ScopedEnv dirs{"XDG_DATA_DIRS", "/nonexistent-orvane-data"};
};

// The expected names are computed from the Places because installer names depend on the layout's
// extension.
struct EstimateCase {
  const char* name;
  void (*prepare)(const LayoutHome&);
  std::string_view action;
  std::vector<std::string> (*expected)(const Places&);
};

const EstimateCase kEstimateCases[] = {
    {"trash items with bytes, at any age",
     [](const LayoutHome& h) {
       // A 400-day-old file still counts, since Trash items are taken at any age; the zero-byte
       // empty.txt does not.
       h.home.file(h.trash("old.txt"), 10, 400);
       h.home.file(h.trash("new folder/inner.bin"), 20);
       h.home.file(h.trash("empty.txt"), 0);
     },
     kEmptyTrashId,
     [](const Places&) {
       return std::vector<std::string>{"new folder", "old.txt"};
     }},
    {"old installers only, never a link or a recent one",
     [](const LayoutHome& h) {
       const std::string ext = h.places.installer;
       h.home.file("Downloads/Tool." + ext, 100, 30);
       // The same extension in capitals must also be taken.
       h.home.file("Downloads/Upper." + upper(ext), 100, 30);
       h.home.file("Downloads/recent." + ext, 100, 2);
       h.home.file("Downloads/notes.txt", 100, 30);
       // A link to an old installer is left out, even though the file it points to qualifies.
       h.home.link("Downloads/link." + ext, h.home.at("Downloads/Tool." + ext));
     },
     kInstallersId,
     [](const Places& p) {
       return std::vector<std::string>{"Tool." + std::string(p.installer),
                                       "Upper." + upper(p.installer)};
     }},
    {"old cache files in safe folders only",
     [](const LayoutHome& h) {
       h.home.file(h.cache("org.example.tool/blob"), 100, 30);
       h.home.file(h.cache("org.example.tool/new"), 100, 1);
       // firefox is one of the skipped browser folders, and loose-file lies at the top of the
       // cache folder, so neither is taken; new is only one day old.
       h.home.file(h.cache("firefox/profile.db"), 100, 30);
       h.home.file(h.cache("loose-file"), 100, 30);
     },
     kCachesId, [](const Places&) { return std::vector<std::string>{"blob"}; }},
};

// The action is looked up by id through the provider, the same path a request by id takes. With no
// application folders, no installer can match an installed app, and a failed lookup's text is
// passed through.
Result<ActionEstimate> estimate_of(std::string_view action) {
  StorageSystem system;
  system.application_folders = {};
  auto found = StorageMissionProvider(system).action_for_id(std::string(action));
  if (!found) return Failure{found.error()};
  return found.value()->estimate();
}

// Each case gets a fresh LayoutHome, so no file from one case or layout can change another's
// result.
TEST(StorageLayouts, EstimatesBehaveAlikeInTheirOwnPlaces) {
  for (const Places& places : kLayouts) {
    for (const EstimateCase& c : kEstimateCases) {
      LayoutHome home(places);
      c.prepare(home);
      const std::vector<std::string> expected = c.expected(places);
      const auto estimate = estimate_of(c.action);
      ASSERT_TRUE(estimate) << estimate.error();
      EXPECT_EQ(names_of(estimate.value()), expected)
          << c.name << " in " << platform::layout_name(places.layout);
    }
  }
}

// Files placed in the other layout's Trash, cache folder and installer extension must give an
// empty estimate for every action id.
TEST(StorageLayouts, EachLayoutIgnoresTheOthersPlaces) {
  for (const Places& places : kLayouts) {
    for (const Places& other : kLayouts) {
      // The address comparison skips pairing a layout with itself.
      if (&other == &places) continue;
      LayoutHome home(places);
      home.home.file(std::string(other.trash) + "/thrown.txt", 10);
      home.home.file(std::string(other.caches) + "/org.example/old", 10, 30);
      home.home.file("Downloads/Setup." + std::string(other.installer), 10, 30);
      for (const std::string_view action : kStorageActionIds) {
        const auto estimate = estimate_of(action);
        ASSERT_TRUE(estimate) << estimate.error();
        EXPECT_TRUE(estimate.value().items.empty())
            << action << " in " << platform::layout_name(places.layout);
      }
    }
  }
}

// On linux the run must also remove the item's .trashinfo record. On macOS no record is written,
// so that check only confirms nothing appeared.
TEST(StorageLayouts, EmptyTrashRunRemovesItemsAndTheirRecords) {
  for (const Places& places : kLayouts) {
    LayoutHome home(places);
    StorageTools tools;
    home.home.file(home.trash("thrown.txt"), 10);
    const std::string record = ".local/share/Trash/info/thrown.txt.trashinfo";
    if (places.layout == Layout::kLinux) {
      home.home.file(record, 0);
      std::ofstream(home.home.at(record)) << platform::trash_info_text("/x/thrown.txt", 0);
    }
    ReviewedEstimates store;
    PoisonableMutex care;
    StorageSystem system;
    system.lsof_path = tools.lsof();
    system.application_folders = {};
    system.reviewed = &store;
    system.care = &care;
    const StorageMissionProvider provider(system);
    const std::string id = "storage-recovery:empty-trash";
    // The preview is asked first, with a ReviewedEstimates store given to the system, and the run
    // is asked afterwards for the same id.
    ASSERT_TRUE(provider.preview(id));
    const auto run = provider.execute(id);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run.value().success) << platform::layout_name(places.layout);
    EXPECT_FALSE(home.home.exists(home.trash("thrown.txt")));
    EXPECT_FALSE(home.home.exists(record));
  }
}

// user-dirs.dirs moves the download folder to ~/Dl, so Downloads/ignored.deb is not looked at. On
// linux an .AppImage counts as an installer.
TEST(StorageLayouts, LinuxInstallersFollowUserDirsAndDesktopEntries) {
  LayoutHome home(kLayouts[1]);
  home.home.file(".config/user-dirs.dirs", 0);
  std::ofstream(home.home.at(".config/user-dirs.dirs")) << "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n";
  home.home.file("Dl/editor-pro_1.0_amd64.deb", 100, 30);
  home.home.file("Dl/Other.AppImage", 100, 30);
  home.home.file("Downloads/ignored.deb", 100, 30);
  home.home.file(".local/share/applications/org.example.EditorPro.desktop", 0);
  std::ofstream(home.home.at(".local/share/applications/org.example.EditorPro.desktop"))
      << "[Desktop Entry]\nName=Editor Pro\n";
  // The default application folders are used, and the desktop entry named Editor Pro in the home's
  // applications folder is expected to make the .deb count as installed.
  DeleteDownloadedInstallersAction action(default_application_folders());
  const auto estimate = action.estimate();
  ASSERT_TRUE(estimate) << estimate.error();
  ASSERT_EQ(names_of(estimate.value()),
            (std::vector<std::string>{"Other.AppImage", "editor-pro_1.0_amd64.deb"}));
  for (const auto& item : estimate.value().items) {
    EXPECT_EQ(item.reason,
              item.name == "Other.AppImage" ? kInstallerPlainReason : kInstallerInstalledReason)
        << item.name;
  }
}

// The move of reviewed files into the desktop Trash.
class DesktopTrashMove : public ::testing::Test {
 protected:
  // A 30 MiB file is created and scanned, so every test starts with its id in ids.
  void SetUp() override {
    home.file("Downloads/a b.zip", 30 * testing::kMiB);
    rescan();
  }
  // Scans again and maps each found name to its id. A later file with the same name would replace
  // the earlier entry.
  void rescan() {
    auto found = scan_large_files(registry);
    ASSERT_TRUE(found) << found.error();
    ids.clear();
    for (const LargeFile& file : found->files) ids[file.name] = file.id;
  }
  // ids.at throws for a name that no scan found.
  Result<std::string> move(const std::string& name) { return move_to_trash({ids.at(name)}, seams); }
  // The name expected in Trash is "Orvane-", then the scan id, then "-", then the original name.
  std::string trashed(const std::string& name) const {
    return "Orvane-" + ids.at(name) + "-" + name;
  }
  std::string trash_at(const std::string& relative) const {
    return home.at(".local/share/Trash/" + relative);
  }
  bool exists(const std::string& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }

  testing::ReviewHome home;
  // Clearing XDG_DATA_HOME puts the desktop Trash at ~/.local/share/Trash, which trash_at builds
  // on.
  ScopedLayout layout{Layout::kLinux};
  ScopedEnv data{"XDG_DATA_HOME", nullptr};
  ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
  FileRegistry registry;
  PoisonableMutex storage_lock;
  // seams is declared after registry and storage_lock, so both exist before their addresses are
  // taken here.
  TrashSeams seams{&registry, &storage_lock};
  std::map<std::string, std::string> ids;
};

// The move creates Trash, files and info with mode 0700 and records the absolute original path
// together with a 19-character deletion date.
TEST_F(DesktopTrashMove, MakesThePrivateTrashAndRecordsWhereTheFileCameFrom) {
  const std::string original = home.at("Downloads/a b.zip");
  const auto moved = move("a b.zip");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(exists(original));
  EXPECT_EQ(std::filesystem::file_size(trash_at("files/" + trashed("a b.zip"))),
            30 * testing::kMiB);
  const auto info =
      platform::parse_trash_info(read_text(trash_at("info/" + trashed("a b.zip") + ".trashinfo")));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, original);
  EXPECT_EQ(info->deletion_date.size(), 19u);
  // The empty name checks the Trash folder itself.
  for (const char* folder : {"", "files", "info"}) {
    struct stat st {};
    ASSERT_EQ(::stat(trash_at(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

// In each case the file must stay where it was and nothing may be written into the outside folder.
TEST_F(DesktopTrashMove, RefusesBadTrashesAndMovesNothing) {
  const std::string original = home.at("Downloads/a b.zip");
  testing::ScratchFolder outside;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"info folder is a link",
       [&] {
         home.folder(".local/share/Trash/files");
         std::filesystem::create_directory_symlink(outside.path(), trash_at("info"));
       },
       "Trash is unavailable or redirected. No files were moved."},
      {"the record already exists",
       [&] {
         home.folder(".local/share/Trash/files");
         home.folder(".local/share/Trash/info");
         std::ofstream(trash_at("info/" + trashed("a b.zip") + ".trashinfo")) << "keep";
       },
       "Moved 0 files; Trash name collision. Scan again."},
  };
  for (const Case& c : cases) {
    // .local is removed between cases, so each one starts without any Trash.
    std::filesystem::remove_all(home.at(".local"));
    c.prepare();
    const auto moved = move("a b.zip");
    ASSERT_FALSE(moved) << c.name;
    EXPECT_EQ(moved.error(), c.expected) << c.name;
    EXPECT_TRUE(exists(original)) << c.name;
    // An empty outside folder shows that no record was written through the linked info folder.
    EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << c.name;
  }
  // The record that was already there keeps its content and is not overwritten.
  EXPECT_EQ(read_text(trash_at("info/" + trashed("a b.zip") + ".trashinfo")), "keep");
}

// Only a link on the way is the redirected Trash; any other cause is said in the system's words.
TEST_F(DesktopTrashMove, ATrashThatCannotBeOpenedSaysWhy) {
  home.folder(".local/share/Trash");
  // A regular file where the files folder belongs gives ENOTDIR, which is reported in the system's
  // words.
  std::ofstream(trash_at("files")) << "a file where the folder belongs";
  auto moved = move("a b.zip");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "Trash could not be opened: Not a directory. No files were moved.");
  EXPECT_TRUE(exists(home.at("Downloads/a b.zip")));

  // A full disk: the file system holding the Trash has no room for its files folder.
  std::filesystem::remove_all(home.at(".local/share/Trash"));
  const std::string trash = home.folder(".local/share/Trash");
  // A tmpfs limited to one inode has that inode taken by its own root, so the files folder cannot
  // be created and the failure is the full-disk one.
  if (::mount("orvane-test", trash.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  // The result is read before unmounting, and the unmount comes before the asserts, so a failing
  // check cannot leave the mount behind.
  moved = move("a b.zip");
  ::umount(trash.c_str());
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "Trash could not be opened: the disk is full. No files were moved.");
  EXPECT_TRUE(exists(home.at("Downloads/a b.zip")));
}

TEST_F(DesktopTrashMove, FilesFolderOfAnotherUserIsRefused) {
  // Giving the folder to uid 4242 needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  home.folder(".local/share/Trash/files");
  ASSERT_EQ(::chown(trash_at("files").c_str(), 4242, 4242), 0);
  const auto moved = move("a b.zip");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "The Trash belongs to another user. No files were moved.");
  EXPECT_TRUE(exists(home.at("Downloads/a b.zip")));
}

// far.bin lies on another file system mounted over Documents, so it cannot be moved into the
// home's Trash.
TEST_F(DesktopTrashMove, FileOnAnotherDiskIsRefusedBeforeAnythingMoves) {
  home.folder("Documents");
  if (::mount("orvane-test", home.at("Documents").c_str(), "tmpfs", 0, "size=64m") != 0) {
    GTEST_SKIP() << "cannot mount a second file system here";
  }
  home.file("Documents/far.bin", 20 * testing::kMiB);
  rescan();
  // a b.zip comes first in the list, yet it must not move either: the disk check covers every file
  // before any move starts.
  const auto moved = move_to_trash({ids.at("a b.zip"), ids.at("far.bin")}, seams);
  // Both existence checks come before the unmount, because unmounting hides far.bin together with
  // its file system.
  const bool far_stays = exists(home.at("Documents/far.bin"));
  const bool near_stays = exists(home.at("Downloads/a b.zip"));
  ::umount(home.at("Documents").c_str());
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(),
            "Orvane could not move far.bin to Trash because it is on another disk. No files were "
            "moved.");
  EXPECT_TRUE(far_stays);
  EXPECT_TRUE(near_stays);
}

}  // namespace
}  // namespace orvane
