// Splitting lists and paths into parts, and what a "." step means to each user of the split.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "large_files/review_paths.h"
#include "storage_recovery/file_system.h"
#include "test_support.h"
#include "util/text.h"

namespace orvane {
namespace {

using Parts = std::vector<std::string_view>;

// split_nonempty drops the empty parts left by leading, trailing and doubled separators, but keeps
// "." and ".." as ordinary parts.
TEST(SplitNonempty, EmptyPartsAreLeftOut) {
  struct Case {
    std::string_view text;
    char separator;
    Parts parts;
  };
  for (const Case& c : {
           Case{"", '/', {}},
           Case{"/", '/', {}},
           Case{"/a//b/", '/', {"a", "b"}},
           Case{"a/./../b", '/', {"a", ".", "..", "b"}},
           Case{"/usr/bin::/bin:", ':', {"/usr/bin", "/bin"}},
           Case{"single", ':', {"single"}},
       }) {
    EXPECT_EQ(split_nonempty(c.text, c.separator), c.parts) << c.text;
  }
}

// path_components also drops "." steps, including a leading one, but keeps ".." without resolving
// it against the step before.
TEST(PathComponents, DotStepsAreDroppedButParentStepsStay) {
  EXPECT_EQ(path_components("/a/./b/"), (Parts{"a", "b"}));
  EXPECT_EQ(path_components("./a/../b"), (Parts{"a", "..", "b"}));
  EXPECT_EQ(path_components("/./"), Parts{});
}

TEST(CanonicalPath, ADotStepIsNotCanonical) {
  const testing::ScratchFolder scratch;
  scratch.write("file", "x");
  // The scratch path is made canonical first, so the accepted cases start from a canonical base.
  const std::string folder = std::filesystem::canonical(scratch.path()).string();
  EXPECT_TRUE(is_canonical_path(folder + "/file"));
  // A doubled slash is still canonical, while a "." step or a missing file is not.
  EXPECT_TRUE(is_canonical_path(folder + "//file"));
  EXPECT_FALSE(is_canonical_path(folder + "/./file"));
  EXPECT_FALSE(is_canonical_path(folder + "/missing"));
}

}  // namespace
}  // namespace orvane
