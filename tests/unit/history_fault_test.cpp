// A failure of the history file keeps its kind until it is said; each kind has its one sentence.

#include "history/history_fault.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <sstream>

#include "history/history.h"
#include "history/history_store.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// Only kOther uses the detail text, appending it in parentheses. The other kinds have fixed
// sentences.
TEST(HistoryFaults, EachKindHasItsSentence) {
  struct Case {
    HistoryFault kind;
    const char* sentence;
  };
  for (const Case& c : {
           Case{HistoryFault::kBusy,
                "History is paused: another program is holding the history file."},
           Case{HistoryFault::kDamaged, "History is paused: the history file is damaged."},
           Case{HistoryFault::kNewer,
                "History is paused: the history file was written by a newer Orvane."},
           Case{HistoryFault::kFull, "History is paused: the disk is full."},
           Case{HistoryFault::kUnwritable,
                "History is paused: Orvane may not write its history file."},
           Case{HistoryFault::kNoMemory, "History is paused: Orvane ran out of memory."},
           Case{HistoryFault::kNoHome,
                "History is paused: Orvane has no home folder to keep it in."},
           Case{HistoryFault::kOther,
                "History is paused: the history file could not be used (disk I/O error)."},
       }) {
    EXPECT_EQ(history_fault_sentence(c.kind, "disk I/O error"), c.sentence)
        << static_cast<int>(c.kind);
  }
}

// The errno refines some codes. SQLITE_CANTOPEN means a full disk under ENOSPC or EDQUOT, and
// unwritable under EACCES or no errno. An extended write I/O error is full under ENOSPC but kOther
// under EIO. SQLITE_DONE is no fault.
TEST(HistoryFaults, SqliteCodesAndTheErrnoBeneathThemKeepTheirCause) {
  struct Case {
    int code;
    int system_error;
    HistoryFault kind;
  };
  for (const Case& c : {
           Case{SQLITE_BUSY, 0, HistoryFault::kBusy},
           Case{SQLITE_LOCKED, 0, HistoryFault::kBusy},
           Case{SQLITE_CORRUPT, 0, HistoryFault::kDamaged},
           Case{SQLITE_NOTADB, 0, HistoryFault::kDamaged},
           Case{SQLITE_FULL, 0, HistoryFault::kFull},
           Case{SQLITE_CANTOPEN, ENOSPC, HistoryFault::kFull},
           Case{SQLITE_CANTOPEN, EDQUOT, HistoryFault::kFull},
           Case{SQLITE_CANTOPEN, EACCES, HistoryFault::kUnwritable},
           Case{SQLITE_CANTOPEN, 0, HistoryFault::kUnwritable},
           Case{SQLITE_IOERR_WRITE, ENOSPC, HistoryFault::kFull},
           Case{SQLITE_IOERR_WRITE, EIO, HistoryFault::kOther},
           Case{SQLITE_READONLY, 0, HistoryFault::kUnwritable},
           Case{SQLITE_PERM, 0, HistoryFault::kUnwritable},
           Case{SQLITE_NOMEM, 0, HistoryFault::kNoMemory},
           Case{SQLITE_DONE, 0, HistoryFault::kNone},
       }) {
    SCOPED_TRACE(::testing::Message() << sqlite3_errstr(c.code) << ", errno " << c.system_error);
    EXPECT_EQ(history_fault(c.code, c.system_error), c.kind);
    // The one-step failure text must equal the sentence for the mapped kind, with SQLite's own
    // error text as the detail.
    EXPECT_EQ(history_failure(c.code, c.system_error),
              history_fault_sentence(c.kind, sqlite3_errstr(c.code)));
  }
  // An errno alone, with no SQLite code, maps the same way.
  EXPECT_EQ(history_errno_fault(ENOSPC), HistoryFault::kFull);
  EXPECT_EQ(history_errno_fault(EACCES), HistoryFault::kUnwritable);
}

// A file system with no room for one more file: the full disk, without filling one.
class FullFolder {
 public:
  // Mounting needs privileges. When it fails, mounted_ stays false and the test is skipped instead
  // of run on an ordinary folder.
  explicit FullFolder(const std::string& path) : path_(path) {
    mounted_ = ::mount("orvane-test", path.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") == 0;
  }
  // Unmounts only what this object mounted, so a failed mount never unmounts the scratch folder.
  ~FullFolder() {
    if (mounted_) ::umount(path_.c_str());
  }
  // Copying is deleted so two objects never unmount the same path.
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(HistoryFaults, AFullDiskIsSaidAsAFullDisk) {
  ScratchFolder folder;
  const std::string data = folder.path() + "/orvane";
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  FullFolder full(data);
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string sentence = "History is paused: the disk is full.";

  // The store alone: SQLite cannot create the file.
  HistoryFault fault = HistoryFault::kNone;
  // The fault out-parameter receives the kind behind the error sentence.
  auto opened = HistoryStore::open(data + "/history.sqlite3", &fault);
  ASSERT_FALSE(opened);
  EXPECT_EQ(fault, HistoryFault::kFull);
  EXPECT_EQ(opened.error(), sentence);

  // History as the app keeps it: its lock file cannot be made.
  WorkerPool pool(1);
  std::ostringstream errors;
  History history(data, pool, errors, [] { return int64_t{1'700'000'000}; });
  TodayOrvane report;
  report.measured_at = 1'700'000'000;
  // The report needs only its time to be recorded. The failure is the full-disk sentence, not a
  // generic one.
  const auto recorded = history.record_and_wait(report);
  ASSERT_FALSE(recorded);
  EXPECT_EQ(recorded.error(), sentence);
  EXPECT_EQ(history.paused(), sentence);
  // The sentence reaches the error stream once, ending in a newline.
  EXPECT_EQ(errors.str(), sentence + "\n");
}

}  // namespace
}  // namespace orvane
