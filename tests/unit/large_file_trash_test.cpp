// Moving reviewed files to the Trash and revealing them, on real temporary home folders with the
// real lsof (or a fake one where an outcome of lsof is under test).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "large_files/large_file_json.h"
#include "large_files/reveal.h"
#include "large_files/scan.h"
#include "large_files/trash.h"
#include "link_swapper.h"
#include "platform/file_lock.h"
#include "review_home.h"
#include "storage_recovery/storage_plan_cache.h"
#include "test_support.h"
#include "util/ending.h"
#include "util/utf8.h"

namespace orvane {
namespace {

using testing::kMiB;
using testing::ReviewHome;
using testing::ScopedEnv;
using testing::ScratchFolder;

// Tests moving scanned large files to the Trash and revealing them, inside a temporary home that
// ReviewHome builds fresh for each test. The fixture scans four files into a FileRegistry and maps
// each file name to the id that scan issued. It passes those ids to move_to_trash through
// TrashSeams, which holds the registry and a storage mutex, plus a fake lsof path, a plan cache or
// a lock wait where a test sets one. Each test checks the returned sentence, which files remain at
// home or landed in .Trash, and how many entries the registry kept. A race test swaps a scanned
// folder for a link while moves run, and RevealLargeFile reuses the fixture with a fake `open`
// that records its arguments.
constexpr const char* kProtectedOrChanged =
    "A selected file is protected or has changed. Scan again.";
// Expected success sentence for two files; the singular wording for one file is spelled out in the
// tests below.
constexpr const char* kMovedTwo =
    "Moved 2 files to Trash. You can restore them in Finder. This has not freed disk space; empty "
    "Trash only after reviewing its contents.";

// When the file is missing, the stream fails and nothing is inserted, so the result is an empty
// string. calls() relies on this to show that no tool ever ran.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses lstat, so a link counts as present even when dangling, and the link itself is checked
// rather than its target.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Each test gets a home with an empty .Trash, three ordinary files of 30, 20 and 10 MiB, and a 5
// MiB file under .codex/sessions that moves refuse as protected.
class TrashReviewedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home.folder(".Trash");
    home.file("Downloads/a.zip", 30 * kMiB);
    home.file("Downloads/b.dmg", 20 * kMiB);
    home.file("Documents/c.pdf", 10 * kMiB);
    home.file(".codex/sessions/live.jsonl", 5 * kMiB);
    // Scans once so that ids already holds every file name before the test body runs.
    rescan();
  }

  // Each scan issues new ids and makes the previous scan's ids out of date. Throwing stops the
  // test on a failed scan, and clearing ids first keeps no stale name around.
  void rescan() {
    auto found = scan_large_files(registry);
    if (!found) throw std::runtime_error(found.error());
    ids.clear();
    for (const LargeFile& file : found->files) ids[file.name] = file.id;
  }

  // Names found by the last scan become their ids, while any other string is sent unchanged. This
  // lets tests pass unknown or old ids directly.
  Result<std::string> move(const std::vector<std::string>& names) {
    std::vector<std::string> selected;
    for (const auto& name : names) selected.push_back(ids.count(name) ? ids.at(name) : name);
    return move_to_trash(selected, seams);
  }

  // A registry that cannot be read counts as 0 entries.
  size_t registry_size() {
    return registry.with_files([](FileRegistry::Files& content) { return content.size(); })
        .value_or(0);
  }

  // Expected Trash path: "Orvane-", the scan id, "-", and the original name, so a.zip with id X
  // becomes .Trash/Orvane-X-a.zip.
  std::string in_trash(const std::string& name) {
    return home.at(".Trash/Orvane-" + ids.at(name) + "-" + name);
  }

  // Expects the failure `text` and that nothing moved and the registry kept the scan.
  void expect_refused(const Result<std::string>& result, const std::string& text) {
    // On an unexpected success, prints the success sentence.
    ASSERT_FALSE(result) << result.value();
    EXPECT_EQ(result.error(), text);
    EXPECT_TRUE(exists(home.at("Downloads/a.zip")));
    EXPECT_TRUE(exists(home.at("Downloads/b.dmg")));
    EXPECT_TRUE(std::filesystem::is_empty(home.at(".Trash")));
    // A refusal must leave all four entries from SetUp's scan in place.
    EXPECT_EQ(registry_size(), 4u);
  }

  ReviewHome home;
  FileRegistry registry;
  PoisonableMutex storage_lock;
  // Points at registry and storage_lock, which are declared above it; members initialise in
  // declaration order, so both pointers are valid.
  TrashSeams seams{&registry, &storage_lock};
  // Filled by rescan, keyed by bare file name.
  std::map<std::string, std::string> ids;  // by file name
};

TEST_F(TrashReviewedFiles, MovesTheSelectedFilesUnderTheirTrashNames) {
  const auto moved = move({"b.dmg", "a.zip"});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved.value(), kMovedTwo);
  EXPECT_FALSE(exists(home.at("Downloads/a.zip")));
  EXPECT_FALSE(exists(home.at("Downloads/b.dmg")));
  // The sizes show that the contents arrived intact under the Trash names.
  EXPECT_EQ(std::filesystem::file_size(in_trash("a.zip")), 30 * kMiB);
  EXPECT_EQ(std::filesystem::file_size(in_trash("b.dmg")), 20 * kMiB);
  EXPECT_TRUE(exists(home.at("Documents/c.pdf")));
  // A full success empties the registry, so c.pdf's id from the same scan no longer works.
  EXPECT_EQ(registry_size(), 0u);
  // Every id of that scan is now unknown.
  const auto again = move({"c.pdf"});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Scan again: this review is out of date");
}

// walks counts how often the plan cache had to build a plan instead of reusing the kept one.
TEST_F(TrashReviewedFiles, AMoveLetsTheKeptStoragePlanGoHereAndInOtherProcesses) {
  StoragePlanCache plan;
  seams.plan = &plan;
  int walks = 0;
  const auto walk = [&walks]() -> Result<std::vector<MissionAction>> {
    ++walks;
    return std::vector<MissionAction>{};
  };
  // Storage mark from before the move; the move must change it.
  const auto mark_before = read_storage_mark({});
  ASSERT_TRUE(plan.planned("home", mark_before, walk));
  ASSERT_TRUE(move({"b.dmg"}));
  const auto mark_after = read_storage_mark({});
  ASSERT_TRUE(mark_after);
  EXPECT_NE(mark_after, mark_before);  // what another process compares its kept plan with
  // The same old mark is passed again, so only the move's own invalidation of this cache can force
  // the second walk.
  ASSERT_TRUE(plan.planned("home", mark_before, walk));
  EXPECT_EQ(walks, 2);
}

TEST_F(TrashReviewedFiles, RefusesEachFaultyRequestWithItsSentence) {
  // 501 copies of one id, one past the limit of 500.
  std::vector<std::string> too_many(501, ids.at("a.zip"));
  expect_refused(move({}), "Select between 1 and 500 files");
  expect_refused(move(too_many), "Select between 1 and 500 files");
  // One good id beside an unknown one still moves nothing.
  expect_refused(move({"a.zip", "no-such-id"}), "Scan again: this review is out of date");
  // A protected file named explicitly, behind a good one.
  expect_refused(move({"a.zip", "live.jsonl"}), kProtectedOrChanged);
}

TEST_F(TrashReviewedFiles, AnIdFromAReplacedScanIsOutOfDate) {
  const std::string old_id = ids.at("a.zip");
  rescan();
  // Even for an unchanged file, a new scan gives a new id.
  ASSERT_NE(ids.at("a.zip"), old_id);
  expect_refused(move({old_id}), "Scan again: this review is out of date");
}

TEST_F(TrashReviewedFiles, AFileChangedAfterTheScanIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::string a = home.at("Downloads/a.zip");
  // Each case changes a.zip after the scan. b.dmg is listed first and still stays home, so every
  // check runs before any file moves.
  const std::vector<Case> cases{
      {"edited", [&] { std::ofstream(a, std::ios::app) << "more"; }},
      {"touched", [&] { home.age("Downloads/a.zip", 40 * 86'400); }},
      {"replaced by a file of the same name",
       [&] {
         std::filesystem::remove(a);
         home.file("Downloads/a.zip", 30 * kMiB);
       }},
      {"replaced by a link",
       [&] {
         std::filesystem::rename(a, home.at("a.zip"));
         home.link(home.at("a.zip"), "Downloads/a.zip");
       }},
      {"its folder replaced by a link",
       [&] {
         std::filesystem::rename(home.at("Downloads"), home.at("Moved"));
         home.link(home.at("Moved"), "Downloads");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Confirms that the registry entry still matches the disk before the change, so the refusal is
    // caused by the change alone.
    ASSERT_TRUE(unchanged(
        registry.with_files([&](auto& content) { return content.at(ids.at("a.zip")); }).value()));
    c.change();
    const auto result = move({"b.dmg", "a.zip"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kProtectedOrChanged);
    EXPECT_TRUE(std::filesystem::is_empty(home.at(".Trash")));
    // Put everything back as a fresh scan would find it.
    if (std::filesystem::is_symlink(home.at("Downloads"))) {
      std::filesystem::remove(home.at("Downloads"));
      std::filesystem::rename(home.at("Moved"), home.at("Downloads"));
    }
    // Removes the a.zip left at home root by the link case; std::filesystem::remove returns false
    // for a missing path without failing.
    std::filesystem::remove(home.at("a.zip"));
    std::filesystem::remove(a);
    // Recreates a.zip and rescans, so the next case starts from fresh ids.
    home.file("Downloads/a.zip", 30 * kMiB);
    rescan();
  }
}

TEST_F(TrashReviewedFiles, SentencesCountTheFilesInTheirOwnNumber) {
  struct Case {
    std::vector<std::string> names;
    const char* sentence;
  };
  const Case cases[] = {
      {{"a.zip"},
       "Moved 1 file to Trash. You can restore it in Finder. This has not freed disk space; empty "
       "Trash only after reviewing its contents."},
      {{"b.dmg", "c.pdf"}, kMovedTwo},
  };
  for (const Case& c : cases) {
    const auto moved = move(c.names);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved.value(), c.sentence);
    // The rescan gives fresh ids for the files left, after the first case moved a.zip.
    rescan();
  }
}

TEST_F(TrashReviewedFiles, AFileAlreadyGoneIsPassedOverAndTheRestMoved) {
  const char* moved_one =
      "Moved 1 file to Trash. You can restore it in Finder. This has not freed disk space; "
      "empty Trash only after reviewing its contents.";
  // Gone before the move: lsof is not asked about it.
  ScratchFolder tools;
  // The fake lsof writes each argument on its own line to args, then exits 1 with no output, the
  // all-clear.
  seams.lsof = tools.path() + "/lsof";
  tools.write("lsof", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tools.path() + "/args'\nexit 1\n",
              true);
  std::filesystem::remove(home.at("Downloads/a.zip"));
  auto result = move({"a.zip", "b.dmg"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), moved_one);
  // Only b.dmg is passed to lsof, which shows that the missing a.zip was skipped before the check.
  EXPECT_EQ(read_text(tools.path() + "/args"),
            "-n\n-P\n-F\nn\n--\n" + home.at("Downloads/b.dmg") + "\n");
  EXPECT_TRUE(exists(in_trash("b.dmg")));
  EXPECT_EQ(registry_size(), 0u);

  // Gone after lsof looked (another program took it meanwhile), and all selected gone: nothing
  // to ask lsof about, nothing to move.
  home.file("Downloads/a.zip", 30 * kMiB);
  home.file("Downloads/b.dmg", 20 * kMiB);
  rescan();
  // This lsof deletes b.dmg while checking, so b.dmg is gone between the check and the move, and
  // only a.zip arrives.
  tools.write("lsof", "#!/bin/sh\nrm '" + home.at("Downloads/b.dmg") + "'\nexit 1\n", true);
  result = move({"b.dmg", "a.zip"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value(), moved_one);
  EXPECT_TRUE(exists(in_trash("a.zip")));
  home.file("Downloads/a.zip", 30 * kMiB);
  rescan();
  std::filesystem::remove(home.at("Downloads/a.zip"));
  // With every selected file gone, lsof is never run. Otherwise this missing program would give
  // the "Could not check" failure seen below.
  seams.lsof = tools.path() + "/missing";
  result = move({"a.zip"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(
      result.value(),
      "Moved 0 files to Trash. You can restore them in Finder. This has not freed disk space; "
      "empty Trash only after reviewing its contents.");
}

TEST_F(TrashReviewedFiles, AMoveOfAnotherProcessMakesThisOneWaitThenAnswerBusy) {
  using namespace std::chrono_literals;
  // Shortens how long a move waits for the storage lock file before answering busy.
  seams.storage_lock_file.wait = 50ms;
  {
    // Holds care.lock as another process would, until the end of this block.
    auto other = FileLock::acquire(home.at(".local/share/orvane"), "care.lock", 1s, "busy");
    ASSERT_TRUE(other) << other.error();
    expect_refused(move({"a.zip"}),
                   "Another Orvane window is cleaning up storage. Try again in a moment.");
  }
  // With that lock released, the same move now succeeds.
  const auto moved = move({"a.zip"});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(exists(in_trash("a.zip")));
}

TEST_F(TrashReviewedFiles, TheSameIdTwiceStopsAfterTheFirstMove) {
  // The second copy of the id finds its file already moved. The move reports one moved file and
  // keeps the registry, so the scan must be redone.
  const auto result = move({"a.zip", "a.zip"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Moved 1 file to Trash; another file changed. Scan again.");
  EXPECT_TRUE(exists(in_trash("a.zip")));
  EXPECT_EQ(registry_size(), 4u);
}

TEST_F(TrashReviewedFiles, AFileOpenInAnyProcessStopsTheWholeMove) {
  // Keeps c.pdf open so the real lsof reports it; the descriptor is closed before the assertions
  // so the file can be checked afterwards.
  const int fd = ::open(home.at("Documents/c.pdf").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // a.zip is listed first and is still not moved: the open check covers the whole selection before
  // anything moves.
  const auto result = move({"a.zip", "c.pdf"});
  ::close(fd);
  expect_refused(result,
                 "A selected file is in use. Close its owning app yourself, then scan again.");
  EXPECT_TRUE(exists(home.at("Documents/c.pdf")));
}

TEST_F(TrashReviewedFiles, EachUnclearAnswerOfLsofMovesNothing) {
  ScratchFolder tools;
  struct Case {
    // With an empty body, the script is not written at all.
    const char* script;  // sh body; empty: no program at all
    const char* text;
  };
  for (const Case& c : {
           // No lsof program: the check could not run at all.
           Case{"", "Could not check whether selected files are open"},
           Case{"echo p42; echo n/x; exit 0",
                "A selected file is in use. Close its owning app yourself, then scan again."},
           Case{"exit 0", "Could not reliably check open files. No files were moved."},
           Case{"echo 'lsof: WARNING: can not stat' >&2; exit 1",
                "Could not reliably check open files. No files were moved."},
           Case{"kill -9 $$", "Could not reliably check open files. No files were moved."},
       }) {
    SCOPED_TRACE(c.script);
    seams.lsof = tools.path() + "/lsof";
    ::unlink(seams.lsof.c_str());
    if (*c.script) tools.write("lsof", std::string("#!/bin/sh\n") + c.script + "\n", true);
    expect_refused(move({"a.zip"}), c.text);
  }

  // A silent status 1 is the all-clear; the paths come after "--" in selection order.
  tools.write("lsof", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tools.path() + "/args'\nexit 1\n",
              true);
  const auto moved = move({"b.dmg", "a.zip"});
  ASSERT_TRUE(moved) << moved.error();
  // Paths follow "--" in the order they were selected, b.dmg before a.zip.
  EXPECT_EQ(read_text(tools.path() + "/args"), "-n\n-P\n-F\nn\n--\n" + home.at("Downloads/b.dmg") +
                                                   "\n" + home.at("Downloads/a.zip") + "\n");
}

TEST_F(TrashReviewedFiles, AMissingOrRedirectedTrashMovesNothing) {
  const char* text = "Trash is unavailable or redirected. No files were moved.";
  // First a missing .Trash, then .Trash as a link to another folder; that folder must stay empty.
  std::filesystem::remove(home.at(".Trash"));
  const auto missing = move({"a.zip"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), text);
  home.folder("elsewhere");
  home.link(home.at("elsewhere"), ".Trash");
  const auto linked = move({"a.zip"});
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), text);
  EXPECT_TRUE(std::filesystem::is_empty(home.at("elsewhere")));
  EXPECT_TRUE(exists(home.at("Downloads/a.zip")));
}

TEST_F(TrashReviewedFiles, ANameAlreadyInTheTrashStopsTheMove) {
  // A foreign file already holds b.dmg's Trash name. a.zip moves first, then the collision stops
  // the move without overwriting that file.
  std::ofstream(in_trash("b.dmg")) << "someone else's";
  const auto result = move({"a.zip", "b.dmg"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Moved 1 file; Trash name collision. Scan again.");
  EXPECT_EQ(read_text(in_trash("b.dmg")), "someone else's");
  EXPECT_TRUE(exists(home.at("Downloads/b.dmg")));
  EXPECT_TRUE(exists(in_trash("a.zip")));
  EXPECT_EQ(registry_size(), 4u);
}

// Makes one file impossible to rename for this process, until the object goes: the superuser
// meets an immutable file, anyone else a folder without write permission. The sentence the system
// gives is kept for the test to expect.
class Unmovable {
 public:
  // A superuser ignores folder permissions, so only the immutable flag stops the rename. Any other
  // user gets a parent folder set to 0500, which has no write bit, so a rename fails with EACCES.
  // The strerror text is kept to match the move's error sentence.
  explicit Unmovable(const std::string& path) : path_(path) {
    if (::geteuid() != 0) {
      folder_ = std::filesystem::path(path).parent_path();
      held_ = ::chmod(folder_.c_str(), 0500) == 0;
      reason_ = std::strerror(EACCES);
      return;
    }
    held_ = set_immutable(true);
    reason_ = std::strerror(EPERM);
  }
  // Restores only what the constructor managed to change. An empty folder_ means the immutable
  // flag was used, otherwise the folder is set back to 0755.
  ~Unmovable() {
    if (!held_) return;
    if (folder_.empty()) {
      (void)set_immutable(false);
    } else {
      (void)::chmod(folder_.c_str(), 0755);
    }
  }
  // Not copyable, so only one object restores the file.
  Unmovable(const Unmovable&) = delete;
  Unmovable& operator=(const Unmovable&) = delete;
  bool held() const { return held_; }
  const std::string& reason() const { return reason_; }

 private:
  // Reads the inode flags, sets or clears FS_IMMUTABLE_FL and writes them back. It returns false
  // if the open or either ioctl fails.
  bool set_immutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  std::string folder_;
  bool held_ = false;
  std::string reason_;
};

TEST_F(TrashReviewedFiles, ASecondOfThreeThatCannotMoveLeavesTheFirstInTheTrash) {
  // The file sits in its own folder, so making that folder unwritable leaves a.zip and b.dmg in
  // Downloads movable.
  home.file("Downloads/held/stuck.iso", 15 * kMiB);
  rescan();
  const Unmovable stuck(home.at("Downloads/held/stuck.iso"));
  if (!stuck.held()) GTEST_SKIP() << "cannot make a file unmovable here";
  const auto result = move({"a.zip", "stuck.iso", "b.dmg"});
  ASSERT_FALSE(result);
  // Moves stop at the first failure: a.zip is already in the Trash, and b.dmg, listed after
  // stuck.iso, stays home.
  EXPECT_EQ(result.error(), "Moved 1 file to Trash; could not move stuck.iso: " + stuck.reason());
  EXPECT_TRUE(exists(in_trash("a.zip")));
  EXPECT_TRUE(exists(home.at("Downloads/held/stuck.iso")));
  EXPECT_TRUE(exists(home.at("Downloads/b.dmg")));
  // Five entries: SetUp's four plus stuck.iso; the failed move keeps the scan.
  EXPECT_EQ(registry_size(), 5u);
}

TEST_F(TrashReviewedFiles, WhileTheAppIsEndingNothingMoreMoves) {
  // Marks the app as ending. forget_ending runs before any assertion, so a failing check never
  // leaves the mark set for later tests.
  begin_ending();
  const auto result = move({"a.zip", "b.dmg"});
  forget_ending();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Moved 0 files to Trash; Orvane was closing, so the rest stayed where they were.");
  EXPECT_TRUE(exists(home.at("Downloads/a.zip")));
  EXPECT_TRUE(exists(home.at("Downloads/b.dmg")));
  EXPECT_TRUE(std::filesystem::is_empty(home.at(".Trash")));
}

TEST_F(TrashReviewedFiles, BrokenLocksAndAMissingHome) {
  {
    // Unsets HOME for this block only.
    ScopedEnv no_home("HOME", nullptr);
    expect_refused(move({"a.zip"}), "Home folder unavailable");
  }
  PoisonableMutex broken_storage;
  // Throwing inside with_lock breaks this mutex; a move given it then refuses.
  EXPECT_THROW((void)broken_storage.with_lock([]() -> bool { throw std::runtime_error("end"); }),
               std::runtime_error);
  // Called directly with different seams; expect_refused is not used here.
  const auto refused = move_to_trash({ids.at("a.zip")}, {&registry, &broken_storage});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Another storage action is in progress");

  // The registry is broken last, because expect_refused above reads its size.
  EXPECT_THROW((void)registry.with_files([](auto&) -> bool { throw std::runtime_error("end"); }),
               std::runtime_error);
  const auto busy = move({"a.zip"});
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "File review busy");
  EXPECT_TRUE(exists(home.at("Downloads/a.zip")));
}

TEST_F(TrashReviewedFiles, ANameThatIsNotUtf8IsScannedAndMoved) {
  // The \xe9 bytes are not valid UTF-8.
  const std::string name = "r\xe9sum\xe9.iso";
  home.file("Downloads/" + name, 15 * kMiB);
  rescan();
  auto found = scan_large_files(registry);
  ASSERT_TRUE(found) << found.error();
  const std::string json = to_json(found.value());
  EXPECT_FALSE(describe_invalid_utf8(json).has_value()) << json;
  // The JSON shows each invalid byte as U+FFFD, while the move still uses the raw name.
  EXPECT_NE(json.find("\"name\":\"r\uFFFDsum\uFFFD.iso\""), std::string::npos) << json;
  rescan();
  const auto moved = move({name});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(exists(home.at("Downloads/" + name)));
  EXPECT_TRUE(exists(in_trash(name)));
}

TEST_F(TrashReviewedFiles, TheTrashLinkedAnywhereAboveReceivesNothing) {
  const char* text = "Trash is unavailable or redirected. No files were moved.";
  // The home folder reached through a link: the Trash lies under one.
  ScratchFolder elsewhere;
  const std::string linked_home = elsewhere.path() + "/home";
  // HOME reaches the real home through a link, so the Trash path passes through a link even though
  // .Trash itself is a real folder.
  std::filesystem::create_directory_symlink(home.path(), linked_home);
  ScopedEnv through_link("HOME", linked_home.c_str());
  const auto result = move({"a.zip"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), text);
  EXPECT_TRUE(exists(home.at("Downloads/a.zip")));
}

// The scanned files' folder is exchanged with a link to an outside folder holding files of the
// same names and sizes, over and over, while scans (with the real folder in place) and moves
// (while it keeps being swapped) repeat.
TEST(TrashRace, ASwappedParentNeverLeadsAMoveOutside) {
  // 300 rounds of 8 files, each 10 MiB.
  constexpr int kRounds = 300;
  constexpr int kFiles = 8;
  ReviewHome home;
  home.folder(".Trash");
  ScratchFolder outside;
  const std::string real = home.folder("Downloads/batch");
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("big" + std::to_string(i) + ".iso");
    const std::string path = outside.path() + "/" + names.back();
    // Files outside get the same names and sizes as the real ones, so a move led outside would
    // find matching sizes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 10 * kMiB), 0);
    ::close(fd);
  }
  // Maps each entry name to its inode, using lstat so links are not followed.
  const auto inodes_in = [](const std::string& folder) {
    std::map<std::string, ino_t> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0) found[entry.path().filename()] = info.st_ino;
    }
    return found;
  };
  // Snapshot to compare at the end; any file moved from outside would change it.
  const auto outside_before = inodes_in(outside.path());
  home.link(outside.path(), "Downloads/batch-swap");
  // A descriptor to the real folder still reaches it while the swapper has it under the other
  // name.
  const int real_fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real_fd, 0);

  FileRegistry registry;
  PoisonableMutex storage_lock;
  // /bin/false exits 1 with no output, the all-clear answer from lsof.
  const TrashSeams seams{&registry, &storage_lock, "/bin/false"};
  std::set<ino_t> made;  // every file put in the real folder
  uint64_t moved = 0;
  {
    testing::LinkSwapper swapper(real, home.at("Downloads/batch-swap"));
    for (int round = 0; round < kRounds; ++round) {
      // Pauses swapping so the scan sees the real folder in place.
      swapper.pause();
      ASSERT_EQ(swapper.error(), 0) << std::strerror(swapper.error());
      for (const std::string& name : names) {
        // Refilled through the real folder's own descriptor, wherever it is.
        const int fd = ::openat(real_fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 10 * kMiB), 0);
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= testing::kMonth;
        old[1] = old[0];
        ASSERT_EQ(::futimens(fd, old), 0);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        // Records each inode written into the real folder; the Trash may hold only these.
        made.insert(info.st_ino);
        ::close(fd);
      }
      const auto found = scan_large_files(registry);
      ASSERT_TRUE(found) << found.error();
      std::vector<std::string> ids;
      for (const LargeFile& file : found.value().files) ids.push_back(file.id);
      // Every round's scan must find all eight files.
      ASSERT_EQ(ids.size(), static_cast<size_t>(kFiles));
      // Swapping resumes while the move runs.
      swapper.resume();
      (void)move_to_trash(ids, seams);  // refused when it meets the link; that is the point
    }
    // Confirms the race really ran at least one swap.
    EXPECT_GT(swapper.swaps(), 0u);
  }
  ::close(real_fd);
  // Nothing outside was moved, replaced or added.
  EXPECT_EQ(inodes_in(outside.path()), outside_before);
  // Everything in the Trash came from the real folder, and the race moved some of it for real.
  for (const auto& entry : std::filesystem::directory_iterator(home.at(".Trash"))) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_TRUE(made.contains(info.st_ino)) << entry.path();
    ++moved;
  }
  EXPECT_GT(moved, 0u);
}

// Reveal goes through a fake `open` on ORVANE_TOOLS_DIR that records its arguments.
class RevealLargeFile : public TrashReviewedFiles {
 protected:
  // Appends one argument per line, so the calls of several reveals collect in one file; body
  // decides the exit.
  void use_open(const std::string& body) {
    tools.write("open",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + tools.path() + "/calls'\n" + body + "\n",
                true);
  }
  std::string calls() { return read_text(tools.path() + "/calls"); }

  ScratchFolder tools;
  // tools is declared first, so its path exists when these variables are set.
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  // PATH points at a folder that does not exist, so only the fake on ORVANE_TOOLS_DIR can be
  // found.
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
};

TEST_F(RevealLargeFile, RevealsAnyFileOfTheLastScanByItsPath) {
  use_open("exit 0");
  ASSERT_TRUE(reveal(ids.at("a.zip"), registry));
  // Protected files can be shown too.
  ASSERT_TRUE(reveal(ids.at("live.jsonl"), registry));
  // Each reveal calls open with -R and the file's path, in call order.
  EXPECT_EQ(calls(), "-R\n" + home.at("Downloads/a.zip") + "\n-R\n" +
                         home.at(".codex/sessions/live.jsonl") + "\n");
}

TEST_F(RevealLargeFile, FailuresAndUnknownIds) {
  use_open("exit 3");
  // An id this registry never issued fails before any process starts.
  const auto unknown = reveal("1-1", registry);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Scan again to review this file");
  EXPECT_EQ(calls(), "");  // no process started

  // The fake exits 3, and a non-zero exit gives the failure sentence.
  const auto failed = reveal(ids.at("a.zip"), registry);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Finder could not reveal the file");
  {
    // Under the Linux layout, the sentence names "the file manager" instead.
    testing::ScopedLayout linux_layout(platform::Layout::kLinux, "the file manager");
    const auto failed_on_linux = reveal(ids.at("a.zip"), registry);
    ASSERT_FALSE(failed_on_linux);
    EXPECT_EQ(failed_on_linux.error(), "The file manager could not reveal the file");
  }

  ::unlink((tools.path() + "/open").c_str());
  // With no open program, the error is the system's ENOENT text.
  const auto missing = reveal(ids.at("a.zip"), registry);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");

  // Breaks the registry's lock, so reveal answers busy.
  EXPECT_THROW((void)registry.with_files([](auto&) -> bool { throw std::runtime_error("end"); }),
               std::runtime_error);
  const auto busy = reveal(ids.at("a.zip"), registry);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "File review busy");
}

TEST_F(RevealLargeFile, AToolThatDoesNotEndIsStoppedAtTheTimeLimit) {
  // Writes its pid, then does not end by itself. The limit leaves a loaded machine time to start.
  use_open("echo $$ > '" + tools.path() + "/pid'\nexec /bin/sleep 300");
  // Two-second limit for this call.
  const auto late = reveal(ids.at("a.zip"), registry, std::chrono::seconds(2));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "Finder did not show the file in time");
  // The tool itself was killed and reaped, not left running.
  const pid_t tool = std::stoi(read_text(tools.path() + "/pid"));
  // kill with signal 0 failing with ESRCH means no such process remains, not even one left
  // unreaped.
  EXPECT_EQ(::kill(tool, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace orvane
