// The storage run and its tidy-up against folders that change or lead elsewhere: files open inside
// a folder item, places that are links, a parent swapped for a link while runs repeat, and names
// that are not UTF-8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link_swapper.h"
#include "mission_engine/mission_json.h"
#include "storage_recovery/item_removal.h"
#include "storage_recovery/storage_care_actions.h"
#include "storage_recovery/storage_mission_provider.h"
#include "storage_recovery/storage_run.h"
#include "storage_test_support.h"
#include "util/platform_paths.h"
#include "util/utf8.h"

namespace orvane {
namespace {

using testing::LinkSwapper;
using testing::ScratchFolder;
using testing::StorageHome;
using testing::StorageTools;

constexpr const char* kCleanupFileOpen =
    "A cleanup file is open or its use could not be checked. No files were removed. Close its "
    "owning app yourself and review again.";

// Another process that holds `path` open until the object goes.
class OpenFileHolder {
 public:
  explicit OpenFileHolder(const std::string& path) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    child_ = ::fork();
    if (child_ == 0) {
      // Only calls that are safe after fork in a threaded process. The parent's ends are closed
      // here too, so the read below ends when the parent closes its end.
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDONLY);
      const char mark = fd >= 0 ? 'y' : 'n';
      (void)::write(ready[1], &mark, 1);
      char ignored;
      (void)::read(release[0], &ignored, 1);  // returns once the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char mark = 'n';
    const bool told = ::read(ready[0], &mark, 1) == 1;
    ::close(ready[0]);
    if (child_ < 0 || !told || mark != 'y')
      throw std::runtime_error("holder did not open the file");
  }
  ~OpenFileHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
};

struct RunSetup {
  StorageTools tools;  // df
  PoisonableMutex care;
  StorageSystem system() {
    StorageSystem system;
    system.application_folders = {};
    system.care = &care;
    return system;
  }
};

TEST(StorageRunSafety, AFileOpenDeepInsideATrashFolderStopsTheRun) {
  StorageHome home;
  RunSetup setup;
  home.file(".Trash/project/notes/draft.txt", 100, 1);
  home.file(".Trash/loose.txt", 10, 1);
  const auto estimate = EmptyTrashAction().estimate();
  ASSERT_TRUE(estimate) << estimate.error();
  ASSERT_EQ(estimate.value().items.size(), 2u);

  StorageSystem system = setup.system();  // the real lsof
  {
    OpenFileHolder holder(home.at(".Trash/project/notes/draft.txt"));
    const auto refused = execute_estimate(estimate.value(), system);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kCleanupFileOpen);
    EXPECT_TRUE(home.exists(".Trash/project/notes/draft.txt"));
    EXPECT_TRUE(home.exists(".Trash/loose.txt"));
  }
  // Closed again, the same run goes through.
  const auto ran = execute_estimate(estimate.value(), system);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(ran.value().actions_completed, 2u);
  EXPECT_FALSE(home.exists(".Trash/project"));
}

TEST(StorageRunSafety, TheGateLooksThroughFolderItemsInOneCall) {
  StorageHome home;
  RunSetup setup;
  home.file(".Trash/folder/inside", 100, 1);
  home.file(".Trash/file", 50, 1);
  const auto estimate = EmptyTrashAction().estimate();
  ASSERT_TRUE(estimate) << estimate.error();
  StorageSystem system = setup.system();
  system.lsof_path = setup.tools.lsof();
  ASSERT_TRUE(execute_estimate(estimate.value(), system));
  // Folders go through "+D" before "--"; files after it.
  EXPECT_EQ(setup.tools.lsof_arguments(), "-n\n-P\n-F\nn\n+D\n" + home.at(".Trash/folder") +
                                              "\n--\n" + home.at(".Trash/file") + "\n");
}

// A place, or a folder above it, that is a link to a folder outside the home folder.
TEST(StorageRunSafety, APlaceThatIsOrLiesUnderALinkIsNeverTouched) {
  struct Case {
    const char* link;    // relative to the home folder
    const char* inside;  // an old file the link's target holds, relative to the target
    const char* empty;   // an empty folder there that a tidy-up of caches would take
    const char* action;
  };
  for (const Case& c : {
           Case{".Trash", "old.iso", "com.example.empty/emptier", "empty-trash"},
           Case{"Downloads", "Tool.dmg", "com.example.empty/emptier",
                "delete-downloaded-installers"},
           Case{"Library/Caches", "com.example.tool/old.cache", "com.example.empty/emptier",
                "clear-obsolete-caches"},
           Case{"Library", "Caches/com.example.tool/old.cache", "Caches/com.example.empty/emptier",
                "clear-obsolete-caches"},
       }) {
    SCOPED_TRACE(c.link);
    StorageHome home;
    RunSetup setup;
    ScratchFolder outside;
    const std::string target = outside.path() + "/target";
    const std::string file = target + "/" + c.inside;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::create_directories(target + "/" + c.empty);
    outside.write(std::string("target/") + c.inside, "old bytes");
    testing::detail::set_age(file, 60);
    home.link(c.link, target);

    StorageSystem system = setup.system();
    system.lsof_path = setup.tools.lsof();
    ReviewedEstimates store;
    system.reviewed = &store;
    const StorageMissionProvider provider(system);
    const std::string id = std::string("storage-recovery:") + c.action;
    const auto preview = provider.preview(id);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_TRUE(preview.value().files.empty());
    const auto run = provider.execute(id);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run.value().actions_completed, 0u);
    ASSERT_TRUE(remove_empty_cache_dirs());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(target + "/" + c.empty));
  }
}

TEST(StorageRunSafety, APreviewedItemWhoseFolderBecameALinkIsNotRemoved) {
  StorageHome home;
  RunSetup setup;
  ScratchFolder outside;
  home.file("Library/Caches/com.example.tool/a.cache", 10, 30);
  home.file("Library/Caches/com.example.tool/keep", 10);
  const auto estimate = ClearObsoleteCachesAction().estimate();
  ASSERT_TRUE(estimate) << estimate.error();
  ASSERT_EQ(estimate.value().items.size(), 1u);

  // The same name, size and time outside, and the cache folder now leads there.
  outside.write("a.cache", "xxxxxxxxxx");
  struct stat info {};
  ASSERT_EQ(::lstat(home.at("Library/Caches/com.example.tool/a.cache").c_str(), &info), 0);
  const timespec times[2] = {info.st_mtim, info.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (outside.path() + "/a.cache").c_str(), times, 0), 0);
  std::filesystem::rename(home.at("Library/Caches/com.example.tool"), home.at("moved"));
  home.link("Library/Caches/com.example.tool", outside.path());

  StorageSystem system = setup.system();
  system.lsof_path = setup.tools.lsof();
  const auto run = execute_estimate(estimate.value(), system);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().actions_completed, 0u);
  EXPECT_EQ(run.value().errors,
            (std::vector<std::string>{"a.cache: Item path changed or is redirected."}));
  EXPECT_TRUE(std::filesystem::exists(outside.path() + "/a.cache"));
  EXPECT_TRUE(home.exists("moved/a.cache"));
}

// The files of a folder by name, with their inode numbers.
std::map<std::string, ino_t> inodes_in(const std::string& folder) {
  std::map<std::string, ino_t> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0) found[entry.path().filename()] = info.st_ino;
  }
  return found;
}

// A cache folder is exchanged with a link to an outside folder holding files of the same names,
// sizes and times, over and over, while previews (with the real folder in place) and runs
// (while it keeps being swapped) repeat.
TEST(StorageRunSafety, ASwappedParentNeverLeadsARunOutside) {
  constexpr int kRounds = 300;
  constexpr int kFiles = 16;
  StorageHome home;
  RunSetup setup;
  ScratchFolder outside;
  const std::string real = home.folder("Library/Caches/com.example.tool");
  home.file("Library/Caches/com.example.tool/keep", 4);  // recent: the folder never empties
  outside.write("keep", "keep");
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("f" + std::to_string(i) + ".cache");
    outside.write(names.back(), "0123456789");
    testing::detail::set_age(outside.path() + "/" + names.back(), 30);
  }
  const auto outside_before = inodes_in(outside.path());
  home.link("Library/Caches/com.example.tool-swap", outside.path());
  const int real_fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real_fd, 0);

  StorageSystem system = setup.system();
  system.lsof_path = "/bin/false";  // ends with status 1 and says nothing: nothing open
  uint64_t removed = 0;
  {
    LinkSwapper swapper(real, home.at("Library/Caches/com.example.tool-swap"));
    for (int round = 0; round < kRounds; ++round) {
      swapper.pause();
      ASSERT_EQ(swapper.error(), 0) << std::strerror(swapper.error());
      for (const std::string& name : names) {
        // Refilled through the real folder's own descriptor, wherever it is.
        const int fd = ::openat(real_fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "0123456789", 10, 0), 10);
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= 30 * 86'400;
        old[1] = old[0];
        ASSERT_EQ(::futimens(fd, old), 0);
        ::close(fd);
      }
      const auto estimate = ClearObsoleteCachesAction().estimate();
      ASSERT_TRUE(estimate) << estimate.error();
      ASSERT_EQ(estimate.value().items.size(), static_cast<size_t>(kFiles));
      swapper.resume();
      const auto run = execute_estimate(estimate.value(), system);
      ASSERT_TRUE(run) << run.error();
      removed += run.value().actions_completed;
    }
    EXPECT_GT(swapper.swaps(), 0u);
  }
  ::close(real_fd);
  EXPECT_EQ(inodes_in(outside.path()), outside_before);
  // The harness raced for real: some runs found the real folder in place and removed from it.
  EXPECT_GT(removed, 0u);
}

TEST(StorageRunSafety, ANameThatIsNotUtf8IsPreviewedAndRemoved) {
  StorageHome home;
  RunSetup setup;
  const std::string name = "r\xe9sum\xe9.iso";
  home.file(".Trash/" + name, 100, 1);
  StorageSystem system = setup.system();
  system.lsof_path = setup.tools.lsof();
  ReviewedEstimates store;
  system.reviewed = &store;
  const StorageMissionProvider provider(system);

  const auto preview = provider.preview("storage-recovery:empty-trash");
  ASSERT_TRUE(preview) << preview.error();
  ASSERT_EQ(preview.value().files.size(), 1u);
  EXPECT_EQ(preview.value().files[0].name, "Item");
  EXPECT_EQ(preview.value().files[0].path, "~/.Trash/r\uFFFDsum\uFFFD.iso");
  const std::string json = to_json(preview.value());
  EXPECT_FALSE(describe_invalid_utf8(json).has_value()) << json;

  const auto run = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().actions_completed, 1u) << to_json(run.value());
  EXPECT_FALSE(home.exists(".Trash/" + name));
  // The lsof gate was given the name's own bytes.
  EXPECT_EQ(setup.tools.lsof_arguments(), "-n\n-P\n-F\nn\n--\n" + home.at(".Trash/" + name) + "\n");
}

}  // namespace
}  // namespace orvane
