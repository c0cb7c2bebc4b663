/*
 * Checks the trash record helpers: percent encoding and decoding of paths, the text of a new
 * record with its local-time deletion date, parsing of record text over a table of good and bad
 * inputs, and creating and removing a record file through an open folder descriptor. The folder
 * tests open the scratch folder once in SetUp and pass that descriptor to create_trash_info and
 * remove_trash_info, which work on the given name with ".trashinfo" appended. Creation is checked
 * by parsing back what it wrote.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/trash_info.h"
#include "test_support.h"

namespace orvane::platform {
namespace {

using orvane::testing::ScopedEnv;
using orvane::testing::ScratchFolder;

// Reads the whole file in binary mode, so CR bytes come back unchanged; a file that cannot be
// opened yields an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each row is checked both ways, so encoding and decoding must round-trip. Letters, digits, '-',
// '_', '.', '~' and '/' are kept as they are. Every other byte becomes '%' and two uppercase hex
// digits, including high bytes and control bytes: a space becomes %20 and '%' itself becomes %25.
TEST(TrashInfo, PercentEncodingKeepsOnlyUnreservedBytes) {
  const struct {
    const char* path;
    const char* encoded;
  } cases[] = {
      {"/home/u/plain-name_1.0~x", "/home/u/plain-name_1.0~x"},
      {"/home/u/a b%c#d?e", "/home/u/a%20b%25c%23d%3Fe"},
      {"/home/u/caf\xC3\xA9", "/home/u/caf%C3%A9"},
      {"/home/u/\xFF\x01\n", "/home/u/%FF%01%0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode_path(c.path), c.encoded) << c.path;
    EXPECT_EQ(percent_decode(c.encoded), c.path) << c.encoded;
  }
  // Decoding accepts lowercase hex digits, even though encoding only emits uppercase.
  EXPECT_EQ(percent_decode("%e2%82%ac"), "\xE2\x82\xAC");
  // A lone '%', a one-digit escape, a non-hex digit, a doubled '%' and an escape of the zero byte
  // each make decoding fail rather than pass the text through.
  for (const char* bad : {"%", "%4", "%G0", "a%%", "%00"}) {
    EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;
  }
}

// The record is three lines in a fixed order: the group header, Path with the encoded path, and
// DeletionDate in local time with no zone suffix. That is why the two-hour offset shows up as
// 02:00:00 rather than 00:00:00.
TEST(TrashInfo, RecordHoldsPathAndLocalDeletionDate) {
  const std::time_t when = 86'400 * 365;  // 1971-01-01T00:00:00 UTC
  {
    // tzset makes the C library pick up the changed TZ before the record's local time is
    // formatted.
    ScopedEnv zone("TZ", "UTC-2");  // two hours east of UTC, in POSIX notation
    ::tzset();
    EXPECT_EQ(trash_info_text("/home/u/my file", when),
              "[Trash Info]\nPath=/home/u/my%20file\nDeletionDate=1971-01-01T02:00:00\n");
  }
  ::tzset();
}

// Each row gives a name, the record text, the expected path (none means parsing must fail) and the
// expected date, which is empty when the record has none. The rows show the rules. The first group
// must be [Trash Info]. Blank lines, '#' lines and CR before LF are skipped, and spaces around '='
// are trimmed. The first Path wins and later groups are ignored. A relative path, a bad escape, a
// missing Path or a group line without '=' rejects the whole record.
TEST(TrashInfo, ParseTableOfRecords) {
  const struct {
    const char* name;
    const char* text;
    std::optional<std::string> path;
    const char* date;
  } cases[] = {
      {"written by us", "[Trash Info]\nPath=/a%20b\nDeletionDate=2026-01-02T03:04:05\n", "/a b",
       "2026-01-02T03:04:05"},
      {"comments, CR LF, spaces", "# x\r\n\r\n[Trash Info]\r\nPath = /x\r\n", "/x", ""},
      {"later group ignored", "[Trash Info]\nPath=/x\n[Other]\nPath=/y\n", "/x", ""},
      {"first Path wins", "[Trash Info]\nPath=/x\nPath=/y\n", "/x", ""},
      {"no group", "Path=/x\n", std::nullopt, ""},
      {"other group first", "[Other]\n[Trash Info]\nPath=/x\n", std::nullopt, ""},
      {"relative path", "[Trash Info]\nPath=x\n", std::nullopt, ""},
      {"bad escape", "[Trash Info]\nPath=/%zz\n", std::nullopt, ""},
      {"no Path", "[Trash Info]\nDeletionDate=2026-01-02T03:04:05\n", std::nullopt, ""},
      {"line without =", "[Trash Info]\nPath=/x\ngarbage\n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto info = parse_trash_info(c.text);
    // ASSERT ends the test at the first row whose success or failure differs, so the dereference
    // of c.path below never meets an empty optional.
    ASSERT_EQ(info.has_value(), c.path.has_value()) << c.name;
    if (!info) continue;
    EXPECT_EQ(info->path, *c.path) << c.name;
    EXPECT_EQ(info->deletion_date, c.date) << c.name;
  }
}

// Opens the scratch folder as a directory descriptor for each test. O_DIRECTORY makes the open
// fail unless the path is a folder, and the ASSERT stops the test before a helper could get a
// negative descriptor.
class TrashInfoFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }
  // Builds the full path of a name in the scratch folder, for checks made by path rather than
  // through the descriptor.
  std::string at(const std::string& name) const { return folder_.path() + "/" + name; }
  ScratchFolder folder_;
  int fd_ = -1;
};

// A second creation under the same name fails with the system text for EEXIST and leaves the first
// record's content in place. This shows the record is opened for exclusive creation rather than
// truncated.
TEST_F(TrashInfoFolder, CreatesTheRecordExclusivelyWithPrivateMode) {
  ASSERT_TRUE(create_trash_info(fd_, "Orvane-1-a b", "/home/u/a b", 0));
  const auto info = parse_trash_info(read_text(at("Orvane-1-a b.trashinfo")));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, "/home/u/a b");
  struct stat st {};
  ASSERT_EQ(::stat(at("Orvane-1-a b.trashinfo").c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits of st_mode, so only the permission bits are
  // compared.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto again = create_trash_info(fd_, "Orvane-1-a b", "/home/u/other", 0);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "File exists");
  EXPECT_EQ(parse_trash_info(read_text(at("Orvane-1-a b.trashinfo")))->path, "/home/u/a b");
}

// A symbolic link already at the record's name makes creation fail instead of being followed. The
// link is dangling, so following it with a create would have made the target file outside the
// folder.
TEST_F(TrashInfoFolder, NeverWritesThroughALink) {
  ScratchFolder outside;
  const std::string target = outside.path() + "/target";
  std::filesystem::create_symlink(target, at("x.trashinfo"));
  ASSERT_FALSE(create_trash_info(fd_, "x", "/home/u/x", 0));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Removal succeeds when the record exists and again when it is already gone, but fails when a
// folder occupies the record's name.
TEST_F(TrashInfoFolder, RemovesTheRecordAndToleratesItsAbsence) {
  ASSERT_TRUE(create_trash_info(fd_, "x", "/home/u/x", 0));
  EXPECT_TRUE(remove_trash_info(fd_, "x"));
  EXPECT_FALSE(std::filesystem::exists(at("x.trashinfo")));
  EXPECT_TRUE(remove_trash_info(fd_, "x"));
  std::filesystem::create_directory(at("d.trashinfo"));
  EXPECT_FALSE(remove_trash_info(fd_, "d"));  // a folder in its place is not removed
}

}  // namespace
}  // namespace orvane::platform
