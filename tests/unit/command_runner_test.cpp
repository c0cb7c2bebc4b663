#include "collectors/macos/command_runner.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "util/utf8.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

class CommandRunner : public ::testing::Test {
 protected:
  ScratchFolder tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
};

TEST_F(CommandRunner, ReturnsStandardOutputUnchangedAndPassesArguments) {
  tools.write("echoargs", "#!/bin/sh\nprintf '  %s|' \"$@\"\necho noise >&2\n", true);
  auto output = run_command("echoargs", {"-l", "2", "two words"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "  -l|  2|  two words|");
}

TEST_F(CommandRunner, ToolsFolderComesBeforeThePath) {
  tools.write("sh", "#!/bin/sh\necho from-tools-folder\n", true);
  auto output = run_command("sh", {"-c", "echo from-path"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "from-tools-folder\n");
}

TEST_F(CommandRunner, FailureSentences) {
  tools.write("fails", "#!/bin/sh\necho partial\nexit 3\n", true);
  tools.write("killed", "#!/bin/sh\nkill -9 $$\n", true);
  tools.write("latin1", "#!/bin/sh\nprintf 'caf\\351\\n'\n", true);
  tools.write("notexec", "#!/bin/sh\necho hi\n", false);
  struct Case {
    const char* program;
    const char* sentence;
  };
  for (const Case& c : {
           Case{"no-such-tool", "Could not run no-such-tool: No such file or directory"},
           Case{"notexec", "Could not run notexec: No such file or directory"},
           Case{"fails", "fails returned a non-zero status."},
           Case{"killed", "killed returned a non-zero status."},
           Case{"latin1", "latin1 output was not UTF-8: invalid UTF-8 sequence (e9 0a) at byte 3"},
       }) {
    auto output = run_command(c.program, {});
    ASSERT_FALSE(output) << c.program;
    EXPECT_EQ(output.error(), c.sentence);
  }
}

TEST_F(CommandRunner, LargeOutputsOnBothStreamsDoNotDeadlock) {
  // Far beyond a pipe's buffer on both streams at once.
  tools.write("chatty",
              "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' e >&2 &\n"
              "head -c 5000000 /dev/zero | tr '\\0' o\nwait\n",
              true);
  auto output = run_command("chatty", {});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value().size(), 5000000u);
  EXPECT_EQ(output.value().find_first_not_of('o'), std::string::npos);
}

TEST_F(CommandRunner, StandardInputIsEmpty) {
  tools.write("reader", "#!/bin/sh\ncat\necho done\n", true);
  auto output = run_command("reader", {});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "done\n");
}

TEST(Utf8, DescribesTheFirstBadSequence) {
  struct Case {
    std::string text;
    std::optional<std::string> fault;
  };
  for (const Case& c : {
           Case{"plain ascii", std::nullopt},
           Case{"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", std::nullopt},
           Case{"a\xff", "invalid UTF-8 sequence (ff) at byte 1"},
           Case{"\xc0\xaf", "invalid UTF-8 sequence (c0) at byte 0"},             // overlong
           Case{"\xed\xa0\x80", "invalid UTF-8 sequence (ed a0) at byte 0"},      // surrogate
           Case{"\xf4\x90\x80\x80", "invalid UTF-8 sequence (f4 90) at byte 0"},  // > U+10FFFF
           Case{"ok\xe2\x82", "incomplete UTF-8 sequence (e2 82) at end of input, byte 2"},
       }) {
    EXPECT_EQ(describe_invalid_utf8(c.text), c.fault) << c.text;
  }
}

}  // namespace
}  // namespace orvane
