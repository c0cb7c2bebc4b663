/*
 * Shared unit-test helpers: fixture file reading, temporary folders deleted on destruction, and
 * environment variables and platform layout set for one scope and then restored. It also keeps
 * replaceable macOS tool scripts that leave a mark when they run. A global gtest environment sets
 * the macOS layout before the tests start, and ScopedLayout puts it back when it ends, so each
 * test begins with it. run_with_output_to spawns a program with redirected standard streams and
 * returns its exit status together with everything it wrote to standard error.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/words.h"

extern char** environ;

namespace orvane::testing {

std::string read_fixture(std::string_view relative) {
  const std::string path = std::string(ORVANE_FIXTURES_DIR) + "/" + std::string(relative);
  std::ifstream in(path, std::ios::binary);
  // A missing fixture throws instead of returning empty text, so a misspelled name cannot pass as
  // empty output.
  if (!in) throw std::runtime_error("missing fixture " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScratchFolder::ScratchFolder() {
  // mkdtemp rewrites the trailing XXXXXX in place and creates the folder, which is why the pattern
  // is a mutable string.
  std::string pattern = std::filesystem::temp_directory_path() / "orvane-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Removal errors are ignored so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(std::string_view name, std::string_view content, bool executable) const {
  const std::string file = path_ + "/" + std::string(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  // The stream is closed first so the whole content is written before the mode changes and the
  // script can be run.
  out.close();
  ::chmod(file.c_str(), executable ? 0755 : 0644);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied because the pointer from getenv may not survive the setenv or unsetenv
  // below.
  if (const char* old = ::getenv(name)) {
    had_value_ = true;
    old_value_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  // A variable that was unset before construction is unset again, not left empty.
  if (had_value_) {
    ::setenv(name_.c_str(), old_value_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

namespace {

class MacosLayoutForEveryTest final : public ::testing::Environment {
 public:
  void SetUp() override { platform::set_layout(platform::Layout::kMacos); }
};

// The namespace-scope initializer registers the environment before main, so gtest runs SetUp
// before any test.
const ::testing::Environment* const kMacosLayout =
    ::testing::AddGlobalTestEnvironment(new MacosLayoutForEveryTest);

}  // namespace

ScopedLayout::ScopedLayout(platform::Layout layout, std::string file_manager) {
  platform::set_file_manager_name(std::move(file_manager));
  platform::set_layout(layout);
}

// This restores macOS whatever layout was in force before construction.
ScopedLayout::~ScopedLayout() {
  platform::set_layout(platform::Layout::kMacos);
}

void RecordedMacTools::install() {
  const std::string fixtures = std::string(ORVANE_FIXTURES_DIR) + "/macos/";
  replace("top", "/bin/cat '" + fixtures + "top.txt'\n");
  // The first argument picks the recording: -n gets the memsize output, anything else the
  // swapusage output.
  replace("sysctl", "if [ \"$1\" = -n ]; then /bin/cat '" + fixtures +
                        "sysctl_memsize.txt'; else /bin/cat '" + fixtures +
                        "sysctl_swapusage.txt'; fi\n");
  replace("vm_stat", "/bin/cat '" + fixtures + "vm_stat.txt'\n");
  replace("df", "/bin/cat '" + fixtures + "df.txt'\n");
  replace("iostat", "/bin/cat '" + fixtures + "iostat.txt'\n");
  replace("ps", "/bin/cat '" + fixtures + "ps.txt'\n");
}

void RecordedMacTools::replace(const std::string& name, const std::string& body) {
  ::unlink((path() + "/ran-" + name).c_str());
  folder_.write(name, "#!/bin/sh\n/usr/bin/touch '" + path() + "/ran-" + name + "'\n" + body, true);
}

void RecordedMacTools::remove(const std::string& name) {
  ::unlink((path() + "/" + name).c_str());
}

bool RecordedMacTools::ran(const std::string& name) const {
  return std::filesystem::exists(path() + "/ran-" + name);
}

RedirectedRun run_with_output_to(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& output_path, const std::string& input_path) {
  int err_pipe[2];
  // O_CLOEXEC keeps the pipe out of the child except through the dup2 onto standard error.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
  if (output_path.empty()) {
    ::posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(), O_WRONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  RedirectedRun run;
  if (spawned != 0) {
    ::close(err_pipe[0]);
    throw std::runtime_error("could not start " + program);
  }
  char buffer[4096];
  // Standard error is read to end of file before waiting, so a child that writes a lot cannot
  // block on a full pipe. Reads retry on EINTR and stop on any other error.
  for (ssize_t count; (count = ::read(err_pipe[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    run.standard_error.append(buffer, static_cast<size_t>(count));
  }
  ::close(err_pipe[0]);
  int status = 0;
  // waitpid is retried while a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace orvane::testing
