// Opening folders without links and moving without replacing, on real temporary folders.

#include "platform/directory_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "storage_recovery/held_folder.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DirectoryOps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(at("real/inner"));
    std::filesystem::create_directories(at("to"));
    std::filesystem::create_symlink(at("real"), at("link"));
    base = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
  }
  void TearDown() override { ::close(base); }
  std::string at(const std::string& relative) const { return scratch.path() + "/" + relative; }

  ScratchFolder scratch;
  int base = -1;
};

TEST_F(DirectoryOps, OpensFoldersOnlyWithoutLinksOrParentSteps) {
  struct Case {
    const char* relative;
    int error;  // 0: opens
  };
  for (const Case& c : {Case{"real/inner", 0}, Case{"", 0}, Case{"real//./inner/", 0},
                        Case{"link", ELOOP}, Case{"link/inner", ELOOP},
                        Case{"real/../real/inner", ELOOP}, Case{"real/missing", ENOENT}}) {
    SCOPED_TRACE(c.relative);
    errno = 0;
    const int fd = platform::open_folder_without_links(base, c.relative);
    if (c.error == 0) {
      EXPECT_GE(fd, 0) << std::strerror(errno);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.error);
    }
    if (fd >= 0) ::close(fd);
  }
  // From the root down, a link anywhere on the way counts as a redirection.
  EXPECT_TRUE(hold_folder(at("real/inner")).open());
  EXPECT_TRUE(hold_folder(at("link/inner")).redirected());
  EXPECT_FALSE(hold_folder(at("real/missing")).redirected());
}

TEST_F(DirectoryOps, MovesNeverReplaceAnEntryAtTheDestination) {
  std::ofstream(at("real/a")) << "mine";
  std::ofstream(at("to/a")) << "theirs";
  const int from = platform::open_folder_without_links(base, "real");
  const int to = platform::open_folder_without_links(base, "to");
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // The no-replace rename, and the link-then-unlink move used where a file system lacks it.
  for (const auto move : {&platform::rename_no_replace, &platform::move_by_link}) {
    errno = 0;
    EXPECT_EQ(move(from, "a", to, "a"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_text(at("to/a")), "theirs");
    EXPECT_EQ(read_text(at("real/a")), "mine");
  }
  ASSERT_EQ(platform::move_by_link(from, "a", to, "b"), 0);
  EXPECT_EQ(read_text(at("to/b")), "mine");
  EXPECT_FALSE(std::filesystem::exists(at("real/a")));
  ASSERT_EQ(platform::rename_no_replace(to, "b", from, "c"), 0);
  EXPECT_EQ(read_text(at("real/c")), "mine");
  // The fallback moves regular files only.
  errno = 0;
  EXPECT_EQ(platform::move_by_link(base, "real", to, "folder"), -1);
  EXPECT_EQ(errno, EINVAL);
  ::close(from);
  ::close(to);
}

TEST_F(DirectoryOps, RemovalAndMoveActOnlyOnTheCheckedEntry) {
  std::ofstream(at("real/a")) << "checked";
  const HeldFolder folder = hold_folder(at("real"));
  ASSERT_TRUE(folder.open());
  const auto checked = entry_metadata(folder.fd.get(), "a");
  ASSERT_TRUE(checked);
  // Replaced by another file of the same name after the check (made first, so that it cannot
  // get the old file's inode number).
  std::ofstream(at("real/b")) << "another";
  std::filesystem::rename(at("real/b"), at("real/a"));
  EXPECT_FALSE(remove_entry(folder.fd.get(), "a", checked.value()));
  const HeldFolder to = hold_folder(at("to"));
  EXPECT_EQ(move_entry(folder.fd.get(), "a", checked.value(), to.fd.get(), "a"), ESTALE);
  EXPECT_EQ(read_text(at("real/a")), "another");
  EXPECT_TRUE(std::filesystem::is_empty(at("to")));
}

}  // namespace
}  // namespace orvane
