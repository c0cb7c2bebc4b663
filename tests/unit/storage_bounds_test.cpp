// The storage walks and estimates within bounds: a deep tree is walked with a bounded number of
// open folders, what cannot be measured is said and never counted as 0 bytes, an estimate keeps
// records for the largest items only, and tools started by Orvane get the original open-file
// limit back.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "storage_recovery/folder_walk.h"
#include "storage_recovery/held_folder.h"
#include "storage_recovery/item_removal.h"
#include "storage_recovery/storage_care_actions.h"
#include "storage_recovery/storage_mission_plan.h"
#include "storage_recovery/storage_mission_provider.h"
#include "storage_recovery/storage_run.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::StorageHome;
using testing::StorageTools;

// Runs `body` in a child process of its own (so that limits it lowers, or the user it becomes,
// stay there) and answers what it returned.
std::string in_child(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(ends[0]);
    const std::string answer = body();
    (void)!::write(ends[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally";
  return answer;
}

// Descriptors this process holds now.
size_t open_descriptors() {
  size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the listing's own
}

bool set_soft_open_files(rlim_t soft) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = soft;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// `depth` nested folders "d" below `folder` (made through descriptors: the path outgrows
// PATH_MAX), each level also holding a file "f<level>" of `file_size` bytes when above 0, and a
// file "bottom" of `bottom_size` bytes in the deepest one.
void make_chain(const std::string& folder, int depth, off_t file_size, off_t bottom_size) {
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto make_file = [](int at, const std::string& name, off_t size) {
    const int file = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, size), 0);
    ::close(file);
  };
  for (int level = 0; level < depth; ++level) {
    if (file_size > 0) make_file(fd, "f" + std::to_string(level), file_size);
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = inner;
    ASSERT_GE(fd, 0);
  }
  make_file(fd, "bottom", bottom_size);
  ::close(fd);
}

// Records what a walk visits, enters and leaves, and the most descriptors open while it ran.
class Recorder : public FolderVisitor {
 public:
  Result<bool> visit(int, const char* name, const struct stat& info) override {
    seen += std::string(name) + (S_ISDIR(info.st_mode) ? "/" : "") + " ";
    most_open = std::max(most_open, open_descriptors());
    return true;
  }
  void enter(const char* name, const struct stat&) override { seen += "> " + std::string(name); }
  Status leave(int, const std::string& name, const struct stat&) override {
    seen += "< " + name + " ";
    return Done{};
  }
  std::string seen;
  size_t most_open = 0;
};

TEST(FolderWalk, ADeepTreeIsWalkedInOneOrderWhateverTheBoundOnOpenFolders) {
  testing::ScratchFolder scratch;
  const std::string tree = scratch.path() + "/tree";
  make_chain(tree, 300, 10, 1);
  ASSERT_EQ(::mkdir((tree + "/e").c_str(), 0755), 0);
  ASSERT_EQ(::close(::open((tree + "/e/g").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)), 0);

  const int fd = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const size_t before = open_descriptors();
  Recorder unbounded;
  WalkOptions wide;
  wide.held_limit = 1000;
  ASSERT_TRUE(walk_folder(fd, unbounded, wide));
  EXPECT_GT(unbounded.most_open, before + 300);  // the reference held every level

  struct Case {
    size_t limit;
    bool list_first;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{7, false}, Case{64, true}}) {
    Recorder bounded;
    WalkOptions options;
    options.held_limit = c.limit;
    options.list_first = c.list_first;
    ASSERT_TRUE(walk_folder(fd, bounded, options)) << c.limit;
    EXPECT_EQ(bounded.seen, unbounded.seen) << c.limit;
    EXPECT_LE(bounded.most_open, before + c.limit) << c.limit;
  }
  EXPECT_EQ(open_descriptors(), before);
  ::close(fd);
  ASSERT_TRUE(remove_tree(tree));
  EXPECT_FALSE(std::filesystem::exists(tree));
}

// A Trash item 5,000 folders deep whose only file lies at the bottom: with the common limit of
// 1,024 open files it is measured and removed; with a limit too low for even a bounded walk it
// is an error entry, never an item of 0 bytes or a run that calls itself a success.
TEST(StorageBounds, ADeepTrashItemIsMeasuredOrReportedNeverZeroAndSuccess) {
  StorageHome home;
  StorageTools tools;
  PoisonableMutex care;
  ASSERT_TRUE(std::filesystem::create_directories(home.at(".Trash")));
  make_chain(home.at(".Trash/deep"), 5000, 0, 700);
  StorageSystem system;
  system.lsof_path = tools.lsof();
  system.application_folders = {};
  system.care = &care;

  struct Case {
    size_t spare;  // descriptors above those already open; 0: the limit of 1,024
    std::string expected;
  };
  const Case cases[] = {
      {12,
       "items 0 size 0 problems 1 | success 0 removed 0 errors 1 deep: Could not measure this "
       "item, so it was left in place: Too many open files"},
      {0, "items 1 size 700 problems 0 | success 1 removed 1 errors 0"},
  };
  for (const Case& c : cases) {
    const std::string answer = in_child([&]() -> std::string {
      if (!set_soft_open_files(c.spare == 0 ? 1024 : open_descriptors() + c.spare)) return "";
      auto estimate = EmptyTrashAction().estimate();
      if (!estimate) return "estimate failed: " + estimate.error();
      const ActionEstimate& found = estimate.value();
      std::string said = "items " + std::to_string(found.items.size()) + " size " +
                         std::to_string(estimate_total(found)) + " problems " +
                         std::to_string(found.problems.size());
      auto run = execute_estimate(found, system);
      if (!run) return said + " | run failed: " + run.error();
      said += " | success " + std::to_string(run.value().success) + " removed " +
              std::to_string(run.value().actions_completed) + " errors " +
              std::to_string(run.value().errors.size());
      for (const std::string& error : run.value().errors) said += " " + error;
      return said;
    });
    EXPECT_EQ(answer, c.expected) << c.spare;
  }
  // The run under the common limit removed it.
  EXPECT_FALSE(home.exists(".Trash/deep"));
}

// A folder inside a Trash item that cannot be read leaves the item unmeasured: an error entry of
// the run, with the system's sentence, and the item stays.
TEST(StorageBounds, AReadErrorInASizeWalkIsAnErrorEntry) {
  StorageHome home;
  StorageTools tools;
  PoisonableMutex care;
  home.file(".Trash/project/readable", 100, 1);
  home.file(".Trash/project/closed/inside", 5000, 1);
  home.file(".Trash/loose", 40, 1);
  ASSERT_EQ(::chmod(home.at(".Trash/project/closed").c_str(), 0), 0);
  if (::geteuid() == 0) {
    // Permissions do not bind the superuser: the walk runs as an ordinary user, who owns it all.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             home.path(), std::filesystem::directory_options::skip_permission_denied)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::lchown(home.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(tools.path().c_str(), 0777), 0);  // the lsof stand-in writes there
  }
  StorageSystem system;
  system.lsof_path = tools.lsof();
  system.application_folders = {};
  system.care = &care;

  const std::string answer = in_child([&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "no user";
    auto estimate = EmptyTrashAction().estimate();
    if (!estimate) return "estimate failed: " + estimate.error();
    std::string said = std::to_string(estimate.value().items.size()) + " item, total " +
                       std::to_string(estimate_total(estimate.value()));
    auto run = execute_estimate(estimate.value(), system);
    if (!run) return said + ", run failed: " + run.error();
    said += ", success " + std::to_string(run.value().success) + ", removed " +
            std::to_string(run.value().actions_completed);
    for (const std::string& error : run.value().errors) said += ", " + error;
    return said;
  });
  ASSERT_EQ(::chmod(home.at(".Trash/project/closed").c_str(), 0755), 0);
  EXPECT_EQ(answer,
            "1 item, total 40, success 0, removed 1, project: Could not measure this item, so it "
            "was left in place: Permission denied");
  EXPECT_TRUE(home.exists(".Trash/project/closed/inside"));
  EXPECT_FALSE(home.exists(".Trash/loose"));
}

// Keeping the largest while walking gives exactly what sorting everything (stable, largest
// first) and keeping the first 500 gives, and counts every item.
TEST(StorageBounds, LargestItemsKeepsWhatTheStableSortKeeps) {
  std::mt19937 random(7);
  for (const size_t count : {0u, 1u, 499u, 500u, 501u, 3000u}) {
    ActionEstimate sorted, streamed;
    LargestItems largest;
    for (size_t i = 0; i < count; ++i) {
      RecoveryItem item;
      item.name = "item" + std::to_string(i);
      item.size = random() % 40;  // many ties
      if (largest.would_keep(item.size)) {
        largest.add(item);
      } else {
        largest.count(item.size);
      }
      sorted.items.push_back(std::move(item));
    }
    largest.move_into(streamed);
    const uint64_t total = estimate_total(sorted);
    EXPECT_EQ(keep_largest_items(sorted), count > 500 ? count - 500 : 0);
    ASSERT_EQ(streamed.items.size(), sorted.items.size()) << count;
    for (size_t i = 0; i < sorted.items.size(); ++i) {
      EXPECT_EQ(streamed.items[i].name, sorted.items[i].name) << count << " at " << i;
    }
    EXPECT_EQ(estimate_total(streamed), total) << count;
    EXPECT_EQ(estimate_count(streamed), count);
    EXPECT_EQ(streamed.omitted_count, sorted.omitted_count);
  }
}

// A cache tree of 1,200 old files: the estimate holds the 500 largest in the preview's order, and
// the mission, the explanation and the preview count every file.
TEST(StorageBounds, ACacheEstimateKeepsTheLargestWithExactTotals) {
  StorageHome home;
  ReviewedEstimates store;
  PoisonableMutex care;
  StorageTools tools;
  uint64_t total = 0;
  for (int i = 0; i < 1200; ++i) {
    const uint64_t size = 1 + static_cast<uint64_t>((i * 37) % 50) * 1000;
    home.file("Library/Caches/com.example.tool/" + std::string(i % 2 ? "a/" : "b/") + "c" +
                  std::to_string(i),
              size, 60);
    total += size;
  }
  // The walk's order is the folders' listing order; the preview sorts it, stable.
  std::vector<std::pair<std::string, uint64_t>> walked;
  const std::function<void(const std::string&)> list = [&](const std::string& folder) {
    ASSERT_TRUE(for_each_entry(folder, [&](std::string_view name, const struct stat& info) {
      const std::string path = join_path(folder, name);
      if (S_ISDIR(info.st_mode)) {
        list(path);
      } else {
        walked.emplace_back(path, static_cast<uint64_t>(info.st_size));
      }
    }));
  };
  list(home.at("Library/Caches/com.example.tool"));
  ASSERT_EQ(walked.size(), 1200u);
  std::stable_sort(walked.begin(), walked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });

  auto estimate = ClearObsoleteCachesAction().estimate();
  ASSERT_TRUE(estimate) << estimate.error();
  ASSERT_EQ(estimate.value().items.size(), 500u);
  for (size_t i = 0; i < 500; ++i) {
    EXPECT_EQ(estimate.value().items[i].path, walked[i].first) << i;
  }
  EXPECT_EQ(estimate_total(estimate.value()), total);
  EXPECT_EQ(estimate_count(estimate.value()), 1200u);

  StorageSystem system;
  system.lsof_path = tools.lsof();
  system.application_folders = {};
  system.reviewed = &store;
  system.care = &care;
  const StorageMissionProvider provider(system);
  auto mission = provider.load();
  ASSERT_TRUE(mission) << mission.error();
  EXPECT_EQ(mission.value()->estimated_benefit_bytes, total);
  const auto planned = plan({estimate.value()});
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0].estimated_benefit_bytes, total);
  EXPECT_EQ(planned[0].preview_item_count, 1200u);

  auto preview = provider.preview("storage-recovery:clear-obsolete-caches");
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview.value().omitted_count, 700u);
  ASSERT_EQ(preview.value().files.size(), 500u);
  uint64_t listed = 0;
  for (size_t i = 0; i < 500; ++i) {
    EXPECT_EQ(preview.value().files[i].name,
              walked[i].first.substr(walked[i].first.rfind('/') + 1));
    listed += walked[i].second;
  }
  EXPECT_EQ(preview.value().estimated_recovery_bytes, listed);
}

// Start-up raises the soft limit to the hard one; a tool started afterwards (here the shell,
// asked for its own soft limit) gets the original back.
TEST(OpenFileLimit, ChildrenGetTheOriginalSoftLimitBack) {
  const std::string answer = in_child([]() -> std::string {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 64) return "?";
    const rlim_t original = limit.rlim_max / 2;
    if (!set_soft_open_files(original)) return "cannot lower";
    raise_open_file_limit();
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur != limit.rlim_max) {
      return "not raised";
    }
    auto shell = run_process("/bin/sh", {"-c", "ulimit -Sn; ulimit -Hn"});
    if (!shell) return shell.error();
    return std::to_string(original) + " " + std::to_string(limit.rlim_max) + " | " +
           shell.value().standard_output;
  });
  const auto bar = answer.find(" | ");
  ASSERT_NE(bar, std::string::npos) << answer;
  const std::string original = answer.substr(0, answer.find(' '));
  const std::string hard = answer.substr(original.size() + 1, bar - original.size() - 1);
  EXPECT_EQ(answer.substr(bar + 3), original + "\n" + hard + "\n");
}

}  // namespace
}  // namespace orvane
