// The Linux stand-ins for the macOS tools, checked against this machine's own /proc and statvfs,
// and read back with the sampler's parsers.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collectors/macos/command_runner.h"
#include "collectors/macos/linux_browsers.h"
#include "collectors/macos/parsers.h"
#include "collectors/macos/process_grouping.h"
#include "platform/process.h"
#include "test_support.h"

extern char** environ;

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

const std::string kCompatBin = ORVANE_COMPAT_BIN_DIR;
constexpr uint64_t kMiB = 1024 * 1024;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A /proc/meminfo value in bytes.
uint64_t meminfo_bytes(const std::string& key) {
  std::istringstream in(read_text("/proc/meminfo"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  ADD_FAILURE() << "no " << key << " in /proc/meminfo";
  return 0;
}

std::string canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

std::string user_name(uid_t uid) {
  passwd* entry = ::getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

// Child processes of one test, killed and reaped when it ends.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() {
    for (pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Starts `program` with `argv0` as its first argument (the name the process gives itself).
  pid_t spawn(const std::string& program, const std::string& argv0, const std::string& argument) {
    std::vector<char*> argv = {const_cast<char*>(argv0.c_str()),
                               const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    EXPECT_EQ(error, 0) << program;
    if (error == 0) pids_.push_back(pid);
    return error == 0 ? pid : -1;
  }
  void adopt(pid_t pid) { pids_.push_back(pid); }

 private:
  std::vector<pid_t> pids_;
};

class CompatTools : public ::testing::Test {
 protected:
  // The sampler finds the tools by bare name; this points that lookup at the stand-ins.
  ScopedEnv tools_dir_{"ORVANE_TOOLS_DIR", kCompatBin.c_str()};

  std::string run(const std::string& tool, const std::vector<std::string>& arguments) {
    auto output = run_command(tool, arguments);
    EXPECT_TRUE(output) << tool << ": " << (output ? "" : output.error());
    return output ? output.value() : std::string();
  }

  // One `ps` run as the sampler makes it, each parsed record paired with its line's process id.
  std::map<pid_t, ProcessInfo> list_processes() {
    std::string output = run("ps", {"-axo", "pid=,rss=,pcpu=,etime=,user=,comm="});
    auto records = read_process_lines(output);
    auto lines = split_lines(output);
    EXPECT_EQ(records.size(), lines.size()) << "every line must be a readable process";
    std::map<pid_t, ProcessInfo> processes;
    for (size_t i = 0; i < records.size() && i < lines.size(); ++i) {
      auto words = words_of(lines[i]);
      processes[static_cast<pid_t>(std::stol(words.at(0)))] = records[i];
    }
    return processes;
  }
};

TEST_F(CompatTools, MemoryFiguresAreThisMachines) {
  auto total = read_total_memory(run("sysctl", {"-n", "hw.memsize"}));
  ASSERT_TRUE(total) << total.error();
  EXPECT_EQ(total.value(), meminfo_bytes("MemTotal"));

  // Memory moves while the tool runs (other tests run beside this one), so the tool's figure is
  // compared with readings taken just before and just after it, with a few MB of allowance.
  const uint64_t available_before = meminfo_bytes("MemAvailable");
  std::string vm_stat = run("vm_stat", {});
  const uint64_t available_after = meminfo_bytes("MemAvailable");
  uint64_t page = read_page_size(vm_stat);
  EXPECT_EQ(page, static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
  uint64_t available =
      (parse_vm_pages(vm_stat, "Pages free") + parse_vm_pages(vm_stat, "Pages inactive") +
       parse_vm_pages(vm_stat, "Pages speculative")) *
      page;
  EXPECT_GE(available + 32 * kMiB, std::min(available_before, available_after));
  EXPECT_LE(available, std::max(available_before, available_after) + 32 * kMiB);
  EXPECT_NE(vm_stat.find("\nPages occupied by compressor:"), std::string::npos);

  std::string swap = run("sysctl", {"vm.swapusage"});
  EXPECT_EQ(swap.rfind("vm.swapusage: total = ", 0), 0u) << swap;
  auto swap_total = parse_swap_bytes(swap, "total");
  auto swap_used = parse_swap_bytes(swap, "used");
  ASSERT_TRUE(swap_total && swap_used) << swap;
  // Printed in MB with two decimals: within 0.005 MB.
  EXPECT_NEAR(static_cast<double>(*swap_total), static_cast<double>(meminfo_bytes("SwapTotal")),
              0.005 * kMiB + 1);
  EXPECT_NEAR(static_cast<double>(*swap_used),
              static_cast<double>(meminfo_bytes("SwapTotal") - meminfo_bytes("SwapFree")),
              32.0 * kMiB);
}

TEST_F(CompatTools, StorageFiguresMatchStatvfs) {
  ScratchFolder folder;
  struct Case {
    std::string asked;     // the path given to df
    std::string measured;  // the path whose file system it stands for
  };
  for (const Case& c : {Case{"/System/Volumes/Data", "/"}, Case{folder.path(), folder.path()}}) {
    SCOPED_TRACE(c.asked);
    std::string output = run("df", {"-k", c.asked});
    auto storage = read_storage_line(output);
    ASSERT_TRUE(storage) << storage.error() << "\n" << output;
    struct statvfs info {};
    ASSERT_EQ(::statvfs(c.measured.c_str(), &info), 0);
    EXPECT_EQ(storage->total_bytes, info.f_blocks * info.f_frsize / 1024 * 1024);
    // Other builds write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(storage->used_bytes),
                static_cast<double>((info.f_blocks - info.f_bfree) * info.f_frsize), 256.0 * kMiB);
    EXPECT_NEAR(static_cast<double>(storage->available_bytes),
                static_cast<double>(info.f_bavail * info.f_frsize), 256.0 * kMiB);
    // The sixth column is the inode count in use, as macOS prints it.
    EXPECT_NEAR(std::stod(storage->volume), static_cast<double>(info.f_files - info.f_ffree),
                10000);
    // Mounted on: the data volume keeps its macOS name; any other path shows its mount point.
    std::string mounted_on = words_of(split_lines(output).at(1)).back();
    if (c.asked == "/System/Volumes/Data")
      EXPECT_EQ(mounted_on, c.asked);
    else
      EXPECT_EQ(c.asked.rfind(mounted_on, 0), 0u) << mounted_on;
  }
}

TEST_F(CompatTools, CpuAndDiskReportsFollowTheMacosLayout) {
  std::string top = run("top", {"-l", "2", "-s", "1", "-n", "0"});
  auto cpu = read_cpu_line(top);
  ASSERT_TRUE(cpu) << cpu.error() << "\n" << top;
  EXPECT_NEAR(cpu->user_percent + cpu->system_percent + cpu->idle_percent, 100.0, 0.02);
  size_t samples = 0;
  for (auto line : split_lines(top)) samples += line.rfind("CPU usage: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(samples, 2u) << top;

  std::string iostat = run("iostat", {"-d", "disk0", "1", "2"});
  auto lines = split_lines(iostat);
  ASSERT_EQ(lines.size(), 4u) << iostat;
  EXPECT_EQ(words_of(lines[0]), std::vector<std::string>{"disk0"});
  EXPECT_EQ(words_of(lines[1]), (std::vector<std::string>{"KB/t", "tps", "MB/s"}));
  auto since_boot = words_of(lines[2]);
  auto last_second = words_of(lines[3]);
  ASSERT_EQ(since_boot.size(), 3u);
  ASSERT_EQ(last_second.size(), 3u);
  EXPECT_EQ(read_disk_throughput(iostat), std::stof(last_second[2]));

  // The first report covers the time since boot, so it can be checked against the whole disk
  // under "/" (when "/" is on a block device at all, which it is not in some containers).
  struct stat root {};
  ASSERT_EQ(::stat("/", &root), 0);
  std::string device = "/sys/dev/block/" + std::to_string(major(root.st_dev)) + ":" +
                       std::to_string(minor(root.st_dev));
  if (major(root.st_dev) == 0 || !std::filesystem::exists(device)) return;
  std::filesystem::path disk = std::filesystem::canonical(device);
  if (std::filesystem::exists(disk / "partition")) disk = disk.parent_path();
  std::istringstream stats(read_text("/proc/diskstats"));
  for (std::string line; std::getline(stats, line);) {
    auto fields = words_of(line);
    if (fields.size() < 10 || fields[2] != disk.filename().string()) continue;
    double seconds = std::stod(read_text("/proc/uptime"));
    double mb_per_second = (std::stod(fields[5]) + std::stod(fields[9])) * 512.0 / kMiB / seconds;
    EXPECT_NEAR(std::stod(since_boot[2]), mb_per_second, std::max(0.02, mb_per_second * 0.1))
        << "disk0 should be " << fields[2];
    return;
  }
  ADD_FAILURE() << disk << " is not in /proc/diskstats";
}

TEST_F(CompatTools, ProcessListShowsEachProcessAsMacosWould) {
  ScratchFolder scratch;
  const std::string sleep_program = canonical(find_program("sleep").value());
  auto install = [&](const std::string& name) {
    std::filesystem::path path = std::filesystem::path(scratch.path()) / name;
    if (std::filesystem::exists(path)) return canonical(path);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(sleep_program, path);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                  std::filesystem::perms::others_exec | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    return canonical(path);
  };
  // A desktop entry of the current user makes its program an application.
  std::filesystem::create_directories(scratch.path() + "/share/applications");
  const std::string editor = install("bin/sample-editor");
  std::ofstream(scratch.path() + "/share/applications/sample.desktop")
      << "[Desktop Entry]\nType=Application\nName=Sample Editor\nName[de]=Beispiel\n"
      << "Exec=\"" << editor << "\" --new-window %U\n";
  ScopedEnv data_home("XDG_DATA_HOME", (scratch.path() + "/share").c_str());

  const std::string chrome_app = "/Applications/Google Chrome.app/Contents/";
  const std::string edge_app = "/Applications/Microsoft Edge.app/Contents/";
  struct Case {
    std::string program;
    std::string argv0;  // Chromium's renderers rewrite their whole command line into it
    std::string expected;
  };
  const std::vector<Case> cases = {
      {install("chrome"), "chrome", chrome_app + "MacOS/Google Chrome"},
      {install("chrome"), "/opt/google/chrome/chrome --type=renderer --renderer-client-id=7",
       chrome_app + "Frameworks/Google Chrome Helper (Renderer).app/Contents/MacOS/" +
           "Google Chrome Helper (Renderer)"},
      {install("msedge"), "msedge --type=renderer",
       edge_app + "Frameworks/Microsoft Edge Helper (Renderer).app/Contents/MacOS/" +
           "Microsoft Edge Helper (Renderer)"},
      {install("firefox-esr"), "firefox-esr -contentproc -isForBrowser 41 tab",
       "/Applications/Firefox.app/Contents/MacOS/plugin-container.app/Contents/MacOS/"
       "plugin-container"},
      {install("firefox-esr"), "firefox-esr -contentproc 42 rdd",
       "/Applications/Firefox.app/Contents/MacOS/firefox"},
      {install("WebKitWebProcess"), "WebKitWebProcess 13",
       "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
       "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent"},
      {install("Xorg"), "Xorg :0",
       "/System/Library/PrivateFrameworks/SkyLight.framework/"
       "Resources/WindowServer"},
      {editor, "sample-editor", "/Applications/Sample Editor.app/Contents/MacOS/sample-editor"},
      {install("plain tool"), "plain", canonical(scratch.path() + "/plain tool")},
  };
  Children children;
  std::vector<pid_t> pids;
  for (const Case& c : cases) pids.push_back(children.spawn(c.program, c.argv0, "600"));

  // Another user's process, when this test may start one.
  pid_t other = -1;
  if (::geteuid() == 0) {
    int exec_done[2];  // closed by the exec, so the read below returns once sleep runs
    ASSERT_EQ(::pipe2(exec_done, O_CLOEXEC), 0);
    other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
      if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
        ::execv(sleep_program.c_str(), argv);
      ::_exit(127);
    }
    children.adopt(other);
    ::close(exec_done[1]);
    char byte;
    EXPECT_EQ(::read(exec_done[0], &byte, 1), 0);
    ::close(exec_done[0]);
  }

  auto processes = list_processes();
  std::vector<ProcessInfo> spawned;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].argv0);
    auto found = processes.find(pids[i]);
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(found->second.command, cases[i].expected);
    EXPECT_GT(found->second.rss_bytes, 0u);
    spawned.push_back(found->second);
  }

  // What the sampler makes of them: each browser with its renderers, the application admitted.
  auto browsers = collect_browser_health(spawned).browsers;
  std::map<std::string, std::pair<uint32_t, uint32_t>> counts;  // processes, renderers
  for (auto& browser : browsers)
    counts[browser.name] = {browser.process_count, browser.renderer_count};
  EXPECT_EQ(counts,
            (std::map<std::string, std::pair<uint32_t, uint32_t>>{{"Google Chrome", {2, 1}},
                                                                  {"Microsoft Edge", {1, 1}},
                                                                  {"Firefox", {2, 1}},
                                                                  {"Safari", {1, 1}}}));
  EXPECT_TRUE(find_window_server(spawned).has_value());
  ScopedEnv user("USER", user_name(::geteuid()).c_str());
  auto applications = collect_top_applications(spawned, 0);
  ASSERT_EQ(applications.size(), 1u);  // the plain tool is no application
  EXPECT_EQ(applications[0].name, "sample-editor");

  // This test process itself, and each process under its own user's name.
  ASSERT_TRUE(processes.count(::getpid()));
  EXPECT_EQ(processes[::getpid()].command, canonical("/proc/self/exe"));
  EXPECT_TRUE(processes[::getpid()].elapsed_seconds.has_value());
  if (other > 0) {
    ASSERT_TRUE(processes.count(other));
    EXPECT_EQ(processes[other].user, user_name(65534));
  }
  // Only the processes this test owns: another process may change its user (a test running beside
  // this one drops to another user after fork) between the listing and the reading below.
  std::vector<pid_t> owned = pids;
  owned.push_back(::getpid());
  if (other > 0) owned.push_back(other);
  for (pid_t pid : owned) {
    const ProcessInfo& info = processes[pid];
    std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      EXPECT_EQ(info.user, user_name(static_cast<uid_t>(std::stoul(words_of(line).at(2)))))
          << "process " << pid;
    }
  }
}

TEST_F(CompatTools, CommandLinesAndParentsAreTheProcessesOwn) {
  Children children;
  const std::string program = find_program("sleep").value();
  // Chromium's renderers rewrite their whole command line into the first argument.
  const pid_t renderer =
      children.spawn(program, "/opt/google/chrome/chrome --type=renderer --lang=de", "600");
  ASSERT_GT(renderer, 0);
  const std::vector<CommandLine> lines =
      read_command_lines(run("ps", {"-axo", "pid=,ppid=,user=,args="}));
  auto line = std::find_if(lines.begin(), lines.end(),
                           [&](const CommandLine& l) { return l.pid == renderer; });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(line->parent, ::getpid());
  EXPECT_EQ(line->user, user_name(::geteuid()));
  EXPECT_EQ(line->arguments, "/opt/google/chrome/chrome --type=renderer --lang=de 600");
  const auto role = browser_role(line->arguments);
  ASSERT_TRUE(role);
  EXPECT_EQ(role->name, "Google Chrome");
  EXPECT_TRUE(role->renderer);
}

TEST_F(CompatTools, CpuPercentIsRecentUseNotALifetimeAverage) {
  Children children;
  pid_t spinner = ::fork();
  ASSERT_GE(spinner, 0);
  if (spinner == 0) {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  }
  children.adopt(spinner);

  // This one burns half a second of processor time, then rests: its lifetime average stays high.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t rested = ::fork();
  ASSERT_GE(rested, 0);
  if (rested == 0) {
    timespec used{};
    do {
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    } while (used.tv_sec == 0 && used.tv_nsec < 500000000);
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  children.adopt(rested);
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  auto processes = list_processes();
  ASSERT_TRUE(processes.count(spinner) && processes.count(rested));
  EXPECT_GT(processes[spinner].cpu_percent, 10.0f);
  EXPECT_LT(processes[rested].cpu_percent, 5.0f);
}

TEST_F(CompatTools, InvocationsNotAnsweredFailWithAMessage) {
  ScratchFolder scratch;
  std::filesystem::create_symlink(kCompatBin + "/macos-tools", scratch.path() + "/uptime");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"top", {}},
      {"top", {"-l", "1", "-n", "10"}},
      {"sysctl", {"-n", "kern.osversion"}},
      {"sysctl", {"-a"}},
      {"vm_stat", {"1"}},
      {"df", {"/"}},
      {"iostat", {"disk0", "1", "2"}},
      {"iostat", {"-d", "disk7"}},
      {"ps", {"aux"}},
      {"ps", {"-axo", "pid=,wchan="}},
      {"ps", {"-o", "pid="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments[0]));
    auto result = run_process(kCompatBin + "/" + c.program, c.arguments);
    ASSERT_TRUE(result) << result.error();
    EXPECT_FALSE(result->succeeded);
    EXPECT_EQ(result->standard_output, "");
    EXPECT_EQ(result->standard_error.rfind(c.program + ": ", 0), 0u) << result->standard_error;
  }

  auto unknown = run_process(scratch.path() + "/uptime", {});
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_FALSE(unknown->succeeded);
  EXPECT_EQ(unknown->standard_error.rfind("uptime: ", 0), 0u) << unknown->standard_error;

  auto missing = run_process(kCompatBin + "/df", {"-k", "/nonexistent/orvane-compat"});
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing->succeeded);
  EXPECT_EQ(missing->standard_output, "");
  EXPECT_EQ(missing->standard_error, "df: /nonexistent/orvane-compat: No such file or directory\n");
}

}  // namespace
}  // namespace orvane
