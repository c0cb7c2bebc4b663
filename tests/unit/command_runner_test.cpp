/*
 * Exercises the runners that start a named tool: run_command yields its standard output or one
 * failure sentence, run_process a record with status, time-out and over-limit flags, and
 * start_with_output_to_error a process id the caller waits for. Tools are looked up in the
 * ORVANE_TOOLS_DIR folder before PATH, so the fixture points that folder at a scratch folder of
 * small shell scripts.
 */
#include "collectors/macos/command_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "platform/process.h"
#include "test_support.h"
#include "util/utf8.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

class CommandRunner : public ::testing::Test {
 protected:
  // Declared first, because the ScopedEnv below reads its path while being built.
  ScratchFolder tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
};

// The arguments arrive as separate words with two words kept as one, the output keeps its leading
// spaces, and the noise on standard error is dropped.
TEST_F(CommandRunner, ReturnsStandardOutputUnchangedAndPassesArguments) {
  tools.write("echoargs", "#!/bin/sh\nprintf '  %s|' \"$@\"\necho noise >&2\n", true);
  auto output = run_command("echoargs", {"-l", "2", "two words"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "  -l|  2|  two words|");
}

TEST_F(CommandRunner, ToolsFolderComesBeforeThePath) {
  // The fake sh still runs, since its first line names /bin/sh by full path; its answer shows the
  // tools folder was searched before /usr/bin.
  tools.write("sh", "#!/bin/sh\necho from-tools-folder\n", true);
  auto output = run_command("sh", {"-c", "echo from-path"});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "from-tools-folder\n");
}

// A signal death also counts as a non-zero status, and output printed before failing is dropped.
// latin1 prints caf, byte e9 and a newline; 0a cannot continue e9, so the fault is e9 0a at byte
// 3.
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
           Case{"notexec", "Could not run notexec: Permission denied"},
           Case{"fails", "fails returned a non-zero status."},
           Case{"killed", "killed returned a non-zero status."},
           Case{"latin1", "latin1 output was not UTF-8: invalid UTF-8 sequence (e9 0a) at byte 3"},
       }) {
    auto output = run_command(c.program, {});
    ASSERT_FALSE(output) << c.program;
    EXPECT_EQ(output.error(), c.sentence);
  }
}

// A non-executable file is passed over when an executable of that name lies later on PATH; with no
// such file, notexec fails with Permission denied.
TEST_F(CommandRunner, AnExecutableLaterOnThePathWinsOverAnUnexecutableFile) {
  ScratchFolder later;
  tools.write("tool", "#!/bin/sh\necho tools-folder\n", false);
  later.write("tool", "#!/bin/sh\necho later\n", true);
  ScopedEnv path_with_later{"PATH", (later.path() + ":/usr/bin:/bin").c_str()};
  auto output = run_command("tool", {});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "later\n");
}

// Each misbehaving tool gets its sentence (or its output) promptly; none may keep the caller
// waiting longer than the bound, which is far above what each needs and far below what a wrong
// runner would take (a grandchild that holds the pipe for five minutes, a writer without end).
TEST_F(CommandRunner, MisbehavingToolsAnswerPromptly) {
  // The grandchild's pid is written here so the test can show afterwards that the runner returned
  // without waiting for it or ending it.
  const std::string grandchild_pid = tools.path() + "/grandchild.pid";
  tools.write("endless", "#!/bin/sh\nexec yes orvane\n", true);
  tools.write("endless-stderr", "#!/bin/sh\nexec yes orvane >&2\n", true);
  tools.write(
      "leaves-grandchild",
      "#!/bin/sh\n/bin/sleep 300 &\necho $! > '" + grandchild_pid + "'\necho early\nprintf tail\n",
      true);
  tools.write("notexec", "#!/bin/sh\necho hi\n", false);
  tools.write("killed", "#!/bin/sh\necho partial\nkill -TERM $$\n", true);
  struct Case {
    const char* program;
    bool ok;
    const char* text;  // the output when ok, else the sentence
  };
  for (const Case& c : {
           // The limit counts standard error too, so a flood on either stream ends the run.
           Case{"endless", false, "endless output was larger than 16 MB."},
           Case{"endless-stderr", false, "endless-stderr output was larger than 16 MB."},
           Case{"leaves-grandchild", true, "early\ntail"},
           Case{"notexec", false, "Could not run notexec: Permission denied"},
           Case{"killed", false, "killed returned a non-zero status."},
       }) {
    const auto started = std::chrono::steady_clock::now();
    auto output = run_command(c.program, {});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(waited, std::chrono::seconds(60)) << c.program;
    ASSERT_EQ(output.ok(), c.ok) << c.program;
    EXPECT_EQ(c.ok ? output.value() : output.error(), c.text);
  }
  std::ifstream pid_file(grandchild_pid);
  pid_t pid = 0;
  ASSERT_TRUE(pid_file >> pid);
  // It is killed here so that it does not linger after the test.
  EXPECT_EQ(::kill(pid, 0), 0) << "the grandchild should have outlived the tool";
  ::kill(pid, SIGKILL);
}

// Unlike run_command, run_process returns the cut-off output: exactly kProcessOutputLimit bytes,
// flagged over the limit and not a success.
TEST_F(CommandRunner, CutOffOutputIsKeptUpToTheLimitAndIsNoSuccess) {
  tools.write("endless", "#!/bin/sh\nexec yes\n", true);
  auto output = run_process("endless", {});
  ASSERT_TRUE(output) << output.error();
  EXPECT_TRUE(output->output_over_limit);
  EXPECT_FALSE(output->succeeded);
  EXPECT_EQ(output->standard_output.size(), kProcessOutputLimit);
  EXPECT_EQ(output->standard_output.substr(0, 4), "y\ny\n");
}

TEST_F(CommandRunner, ATimeLimitKillsTheChildWhateverItHoldsOpen) {
  tools.write("quick", "#!/bin/sh\necho done\n", true);
  // Still running with its streams open, and with them closed. Each writes its pid first; the
  // limit leaves a loaded machine time for that.
  tools.write("stuck", "#!/bin/sh\necho $$ > \"$0.pid\"\necho started\nexec sleep 300\n", true);
  // Closing both streams ends the output early, so only the time limit can end this run.
  tools.write("stuck-closed", "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 300 >&- 2>&-\n", true);
  for (const auto& [program, printed] :
       std::map<std::string, std::string>{{"stuck", "started\n"}, {"stuck-closed", ""}}) {
    auto output = run_process(program, {}, "/dev/null", std::chrono::seconds(2));
    ASSERT_TRUE(output) << output.error();
    EXPECT_TRUE(output->timed_out) << program;
    EXPECT_FALSE(output->succeeded) << program;
    EXPECT_EQ(output->exit_status, -1) << program;
    EXPECT_EQ(output->standard_output, printed) << program;
    std::ifstream written(tools.path() + "/" + program + ".pid");
    pid_t pid = 0;
    ASSERT_TRUE(written >> pid) << program;
    // Signal 0 fails only once the pid is gone; a zombie still answers it, so the child must be
    // both killed and reaped.
    EXPECT_EQ(::kill(pid, 0), -1) << program << " is still running";
  }
  auto quick = run_process("quick", {}, "/dev/null", std::chrono::seconds(60));
  ASSERT_TRUE(quick) << quick.error();
  EXPECT_TRUE(quick->succeeded);
  EXPECT_FALSE(quick->timed_out);
  EXPECT_EQ(quick->standard_output, "done\n");
}

// The child starts with no blocked and no ignored signal, whatever its caller blocks or ignores.
TEST_F(CommandRunner, ChildGetsACleanSignalMaskAndDefaultDispositions) {
  auto read_status = [] {
    // cat reads its own /proc/self/status, so the masks shown are the started child's.
    auto output = run_process("cat", {"/proc/self/status"});
    EXPECT_TRUE(output) << output.error();
    std::map<std::string, std::string> fields;
    std::istringstream lines(output ? output->standard_output : "");
    for (std::string line; std::getline(lines, line);) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const size_t value = line.find_first_not_of(" \t", colon + 1);
      if (value != std::string::npos) fields[line.substr(0, colon)] = line.substr(value);
    }
    return std::make_pair(fields["SigBlk"], fields["SigIgn"]);
  };
  // On a thread of its own, so that the test's own signal state is left alone.
  auto seen = std::async(std::launch::async, [&] {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ::sigaddset(&blocked, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGUSR2, &ignore, &previous);
    auto status = read_status();
    ::sigaction(SIGUSR2, &previous, nullptr);
    return status;
  });
  const auto [blocked, ignored] = seen.get();
  EXPECT_EQ(blocked, "0000000000000000");
  // glibc's spawn leaves its own internal signals (those below SIGRTMIN that are not standard)
  // ignored; no program can use them, and a threaded child installs its own handlers for them.
  uint64_t internal = 0;
  // Bit n-1 of the mask stands for signal n, so signal 32 is bit 31; every signal from 32 up to
  // SIGRTMIN is masked out before requiring that nothing else is ignored.
  for (int signal = 32; signal < SIGRTMIN; ++signal) internal |= uint64_t{1} << (signal - 1);
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & ~internal, 0u) << ignored;
}

// 3000000 bytes go to standard error in the background while 5000000 go to standard output; a
// runner draining one stream at a time would stall when the other's pipe filled.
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

// cat copies nothing and ends at once, so standard input is empty rather than the test's own.
TEST_F(CommandRunner, StandardInputIsEmpty) {
  tools.write("reader", "#!/bin/sh\ncat\necho done\n", true);
  auto output = run_command("reader", {});
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output.value(), "done\n");
}

// A tool started for the person (run_status) reads nothing, writes both its streams onto our
// standard error, never into our standard output, and inherits no other descriptor of ours.
TEST_F(CommandRunner, AToolForThePersonWritesOnlyToOurStandardError) {
  // Descriptor 50 is the error file without close-on-exec; the script prints inherited only if the
  // child still holds it.
  constexpr int kOurs = 50;  // left open without close-on-exec, as careless code might
  tools.write("teller",
              "#!/bin/sh\ncat\necho out\necho err >&2\n"
              "[ -e /proc/self/fd/50 ] && echo inherited\nexit 3\n",
              true);
  ScratchFolder captured;
  const std::string errors = captured.path() + "/errors";
  const std::string outputs = captured.path() + "/outputs";
  const int saved_error = ::dup(STDERR_FILENO), saved_output = ::dup(STDOUT_FILENO);
  const int error_file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int output_file = ::open(outputs.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(error_file, 0);
  ASSERT_GE(output_file, 0);
  ASSERT_EQ(::dup2(error_file, kOurs), kOurs);
  ::fflush(nullptr);
  ::dup2(error_file, STDERR_FILENO);
  ::dup2(output_file, STDOUT_FILENO);
  auto started = start_with_output_to_error("teller", {});
  int status = -1;
  if (started) ::waitpid(started.value(), &status, 0);
  ::dup2(saved_error, STDERR_FILENO);
  ::dup2(saved_output, STDOUT_FILENO);
  // The checks follow the restore, so a failure message reaches the real standard error and an
  // assertion cannot return with the streams redirected.
  for (int fd : {saved_error, saved_output, error_file, output_file, kOurs}) ::close(fd);
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  std::ifstream error_text(errors), output_text(outputs);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(error_text), {}), "out\nerr\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(output_text), {}), "");

  // A missing tool gives the bare system error text, without run_command's Could not run lead-in.
  const auto missing = start_with_output_to_error("no-such-tool", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// Each fault lists the bytes read up to the one that broke the sequence, with its offset; a
// sequence cut off at the end is reported from its start.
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
