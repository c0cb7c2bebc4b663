/*
 * Tests LineReader, which splits a descriptor's bytes into lines no longer than a limit and
 * reports each as kLine or kTooLong, then kEnd, or kError when a read fails.
 */
#include "cli/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace orvane {
namespace {

using Outcome = LineReader::Outcome;

// Reads a real scratch file until kEnd, pairing each outcome with `line` as it then stands; a
// kError also ends the loop, so a reader that keeps failing cannot spin.
std::vector<std::pair<Outcome, std::string>> read_all(const std::string& content, size_t limit) {
  testing::ScratchFolder folder;
  folder.write("input", content);
  const int fd = ::open((folder.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  LineReader reader(fd, limit);
  std::vector<std::pair<Outcome, std::string>> lines;
  std::string line;
  for (Outcome outcome; (outcome = reader.next(line)) != Outcome::kEnd;) {
    lines.emplace_back(outcome, line);
    if (outcome == Outcome::kError) break;
  }
  ::close(fd);
  return lines;
}

TEST(LineReader, BoundedLines) {
  using Lines = std::vector<std::pair<Outcome, std::string>>;
  EXPECT_EQ(read_all("", 10), Lines{});
  EXPECT_EQ(read_all("a\n\nbc", 10),
            (Lines{{Outcome::kLine, "a"}, {Outcome::kLine, ""}, {Outcome::kLine, "bc"}}));
  // The limit is inclusive: ten characters pass, eleven give kTooLong with an empty line, and "ok"
  // follows intact.
  EXPECT_EQ(
      read_all("0123456789\n01234567890\nok\n", 10),
      (Lines{{Outcome::kLine, "0123456789"}, {Outcome::kTooLong, ""}, {Outcome::kLine, "ok"}}));
  // A long line across many reads of the buffer is dropped whole; the next line is intact.
  const std::string huge(300000, 'x');
  EXPECT_EQ(read_all(huge + "\nafter\n" + huge, 1000),
            (Lines{{Outcome::kTooLong, ""}, {Outcome::kLine, "after"}, {Outcome::kTooLong, ""}}));
  EXPECT_EQ(read_all(huge + "\n", huge.size()), (Lines{{Outcome::kLine, huge}}));
}

TEST(LineReader, AReadErrorIsReported) {
  // Descriptor -1 fails the first read with EBADF, and error() then holds that errno's system
  // text.
  LineReader reader(-1, 10);
  std::string line;
  EXPECT_EQ(reader.next(line), Outcome::kError);
  EXPECT_EQ(reader.error(), "Bad file descriptor");
}

}  // namespace
}  // namespace orvane
