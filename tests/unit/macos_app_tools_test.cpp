// The Linux stand-ins for osascript, open and killall, run as Orvane runs them, against real
// processes of this user, desktop entries in a private data folder and a private session bus.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "shell/app_control.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// Folder of the built osascript, open and killall tools, fixed at build time; run_tool runs them
// by this path, not through PATH.
const std::string kCompatBin = ORVANE_COMPAT_BIN_DIR;

// Binary mode keeps the bytes as they are; a missing file reads as an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits up to ten seconds for a file that something started in the background writes.
std::string wait_for_file(const std::string& path) {
  // 200 tries of 50 ms make the ten seconds; on time-out the file is read anyway, giving an empty
  // string that fails the caller's comparison.
  for (int i = 0; i < 200 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return read_text(path);
}

struct ToolRun {
  // -1 stays only when the tool could not be started.
  int status = -1;
  std::string out, err;
};

ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments) {
  // A start failure is recorded as a test failure and returns the default ToolRun, so the caller's
  // checks fail instead of reading an error.
  auto output = run_process(kCompatBin + "/" + tool, arguments);
  EXPECT_TRUE(output) << tool << ": " << (output ? "" : output.error());
  if (!output) return {};
  return {output->exit_status, output->standard_output, output->standard_error};
}

// Child processes started under a chosen program name, killed and reaped at the end unless a
// test reaped them itself.
class Children {
 public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  // Kills and reaps each child still listed; end_signal and running drop the ones they reaped, so
  // a pid the system may have reused is never signalled.
  ~Children() {
    for (pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Runs `program` (a copy of sleep) with `argv0`; returns once it runs the program.
  pid_t start(const std::string& program, const std::string& argv0, bool ignore_term = false,
              uid_t user = ::geteuid()) {
    int exec_done[2];  // closed by the exec, so the read below returns once it runs
    // With O_CLOEXEC the child's exec closes its write end; the parent closes its own copy below,
    // so the read sees end of file once the exec succeeded or the child exited.
    if (::pipe2(exec_done, O_CLOEXEC) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
      if (ignore_term) ::signal(SIGTERM, SIG_IGN);  // an ignored signal stays ignored in exec
      // Groups are dropped and the group set before setuid, because after setuid the process could
      // no longer change them; the user id doubles as the group id, and exit 126 marks a failed
      // switch.
      if (user != ::geteuid() &&
          (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(126);
      // The chosen argv[0] becomes the process's visible command line, and "600" is the only
      // argument, so the copy of sleep keeps running for 600 seconds unless ended.
      char* argv[] = {const_cast<char*>(argv0.c_str()), const_cast<char*>("600"), nullptr};
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::close(exec_done[1]);
    char byte;
    // Nothing ever writes to the pipe, so 0 is the only expected result; after a failed fork the
    // read also gives 0, as the parent has closed the only write end.
    EXPECT_EQ(::read(exec_done[0], &byte, 1), 0);
    ::close(exec_done[0]);
    // A failed fork returns -1 and is not tracked.
    if (pid > 0) pids_.push_back(pid);
    return pid;
  }

  // The signal that ended the child, waiting up to five seconds; 0 while it still runs.
  int end_signal(pid_t pid) {
    // 100 tries of 50 ms make the five seconds; a reaped child is forgotten, and one that exited
    // without a signal gives -1.
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        forget(pid);
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // Whether the child is still running (not ended, not a zombie) right now.
  bool running(pid_t pid) {
    int status = 0;
    // WNOHANG gives 0 while the child runs, its pid once it ended (it is then reaped), or -1 when
    // it is not our child; both of the latter mean not running.
    if (::waitpid(pid, &status, WNOHANG) != 0) {
      forget(pid);
      return false;
    }
    return true;
  }

 private:
  // C++20's std::erase removes every copy of the pid.
  void forget(pid_t pid) { std::erase(pids_, pid); }
  std::vector<pid_t> pids_;
};

// Private desktop entries, home folder and scratch space; programs copied under chosen names.
class AppTools : public ::testing::Test {
 protected:
  // By the time this body runs, the members have made the scratch folder and pointed the
  // environment into it; these are the folders the tests write to.
  AppTools() {
    fs::create_directories(data_home() + "/applications");
    fs::create_directories(folder.path() + "/system");
    fs::create_directories(folder.path() + "/bin");
    fs::create_directories(folder.path() + "/home");
  }

  std::string data_home() const { return folder.path() + "/data"; }
  std::string path(const std::string& name) const { return folder.path() + "/" + name; }

  // A copy of sleep named `name`, so its processes carry that name.
  std::string program_named(const std::string& name) {
    // The copy is made once per name and reused by later calls; its permissions are the owner's
    // only, and the test with another account widens them itself.
    const std::string copy = path("bin/" + name);
    if (!fs::exists(copy)) {
      fs::copy_file(find_program("sleep").value(), copy);
      fs::permissions(copy, fs::perms::owner_all);
    }
    return copy;
  }

  // A program that writes its arguments and working folder to {scratch}/launched-{tag}.
  std::string marker_program(const std::string& name, const std::string& tag) {
    // The script writes each argument followed by "|" and then its working folder, first to a
    // ".part" file it then renames, so wait_for_file never reads half a marker. Run with
    // "--new-window" from the home folder it writes "--new-window|<home>\n".
    const std::string program = path("bin/" + name);
    const std::string marker = path("launched-" + tag);
    std::ofstream(program)
        << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s|' \"$a\"; done; /bin/pwd; } > '" << marker
        << ".part' && /bin/mv '" << marker << ".part' '" << marker << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  void desktop_entry(const std::string& file, const std::string& body) {
    // Entries go into XDG_DATA_HOME's applications folder with the header every entry needs;
    // `body` adds the keys.
    std::ofstream(data_home() + "/applications/" + file) << "[Desktop Entry]\nType=Application\n"
                                                         << body;
  }

  bool firefox_running() {
    // Asks the built tool, as a real caller would; any output other than "true\n" counts as not
    // running.
    return run_tool("osascript", {"-e", "application \"Firefox\" is running"}).out == "true\n";
  }

  // Declared before the ScopedEnv members, whose initializers call data_home() and path(); members
  // are built in declaration order, so moving it down would use a folder not yet made.
  ScratchFolder folder;
  ScopedEnv data_home_{"XDG_DATA_HOME", data_home().c_str()};
  // XDG_DATA_DIRS points at an empty folder, so system-wide desktop entries cannot answer a
  // lookup.
  ScopedEnv data_dirs_{"XDG_DATA_DIRS", path("system").c_str()};
  ScopedEnv home_{"HOME", path("home").c_str()};
  // Last member, so destroyed first: children are killed before the other members go, the scratch
  // folder among them.
  Children children;
};

// Every invocation outside the few supported forms exits with 64, the sysexits usage code, prints
// nothing on standard output and gives that tool's usage on standard error.
TEST_F(AppTools, InvocationsNotAnsweredGetTheUsage) {
  const std::string osascript_usage =
      "osascript: this stand-in runs only: osascript -e 'tell application \"NAME\" to quit' and "
      "osascript -e 'application \"NAME\" is running'\n";
  const std::string open_usage =
      "open: this stand-in runs only: open -a NAME, open -R PATH, open -b BUNDLE-ID, open "
      "x-apple.systempreferences:com.apple.settings.Storage\n";
  const std::string killall_usage =
      "killall: this stand-in runs only: killall NAME (it sends "
      "SIGTERM)\n";
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
  };
  // Many cases differ from a supported form only slightly, by a trailing newline, a second -e, an
  // extra option or a stray quote, so only the exact forms are answered.
  const std::vector<Case> cases = {
      {"osascript", {}},
      {"osascript", {"-e"}},
      {"osascript", {"-e", "display dialog \"hello\""}},
      {"osascript", {"-l", "JavaScript", "-e", "Application('Safari').quit()"}},
      {"osascript", {"-e", "tell application \"Safari\" to quit", "-e", "beep"}},
      {"osascript", {"-e", "tell application \"Safari\" to quit\n"}},
      {"osascript", {"-e", "tell application \"Safari\" to activate"}},
      {"osascript", {"-e", "tell application \"Safari\" to quit saving no"}},
      {"osascript", {"-e", "application \"Safari is running"}},
      {"osascript", {"-e", "application \"Saf\\nari\" is running"}},  // an escape never sent
      {"osascript", {"-e", "application \"Safari\" is running\" is running"}},
      {"osascript", {"script.scpt"}},
      {"open", {}},
      {"open", {"-a"}},
      {"open", {"-a", ""}},
      {"open", {"-R"}},
      {"open", {"-a", "Safari", "--args", "-x"}},
      {"open", {"-n", "-a", "Safari"}},
      {"open", {"/etc/hostname"}},
      {"open", {"https://example.com"}},
      {"open", {"x-apple.systempreferences:com.apple.Battery-Settings.extension"}},
      {"open", {"x-apple.systempreferences:com.apple.settings.Storage", "-g"}},
      {"killall", {}},
      {"killall", {""}},
      {"killall", {"-9", "Finder"}},
      {"killall", {"-KILL", "Finder"}},
      {"killall", {"-s", "Finder"}},
      {"killall", {"Finder", "Dock"}},
  };
  for (const Case& c : cases) {
    // Brackets around each argument make empty and spaced ones visible in the trace.
    std::string shown = c.tool;
    for (auto& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    ToolRun run = run_tool(c.tool, c.arguments);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.tool == "osascript" ? osascript_usage
                       : c.tool == "open"    ? open_usage
                                             : killall_usage);
  }
}

// Well-formed requests that nothing here can serve exit with 1, print nothing on standard output
// and give one line saying why.
TEST_F(AppTools, WhatNothingHereCanDoFailsWithAReason) {
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    std::string error;
  };
  // Hidden and terminal entries are never chosen, a lowercase name does not match "Sample Editor",
  // and the settings id and storage URL fail because this test's data folder holds no entry for
  // them.
  const std::vector<Case> cases = {
      {"open", {"-a", "No Such App"}, "open: Unable to find application named 'No Such App'\n"},
      {"open", {"-a", "Hidden Tool"}, "open: Unable to find application named 'Hidden Tool'\n"},
      {"open", {"-a", "Console Tool"}, "open: Unable to find application named 'Console Tool'\n"},
      {"open", {"-a", "sample editor"}, "open: Unable to find application named 'sample editor'\n"},
      {"open",
       {"-b", "com.apple.systempreferences"},
       "open: Unable to find application with identifier com.apple.systempreferences\n"},
      {"open",
       {"-b", "org.example.Nothing"},
       "open: Unable to find application with identifier org.example.Nothing\n"},
      {"open",
       {"x-apple.systempreferences:com.apple.settings.Storage"},
       "open: No application knows how to open URL "
       "x-apple.systempreferences:com.apple.settings.Storage\n"},
      {"open",
       {"-R", path("missing file")},
       "open: The file " + path("missing file") + " does not exist.\n"},
      {"osascript",
       {"-e", "tell application \"Terminal\" to quit"},
       "osascript: execution error: only Safari, Firefox, Google Chrome, Microsoft Edge, "
       "Chromium, Brave, Vivaldi, Opera and GNOME Web can be asked to quit here\n"},
      {"killall",
       {"orvane-no-such-program"},
       "killall: No matching processes belonging to you were found\n"},
  };
  // The entries are written before the loop runs, so each failure above happens with a candidate
  // present.
  desktop_entry("hidden.desktop", "Name=Hidden Tool\nHidden=true\nExec=" +
                                      marker_program("hidden-tool", "hidden") + "\n");
  desktop_entry("console.desktop", "Name=Console Tool\nTerminal=true\nExec=" +
                                       marker_program("console-tool", "console") + "\n");
  desktop_entry("sample.desktop",
                "Name=Sample Editor\nExec=" + marker_program("sample-editor", "sample") + "\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments.back());
    ToolRun run = run_tool(c.tool, c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
  // The pause gives any wrongly started marker program time to write before its absence is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(path("launched-hidden")));
  EXPECT_FALSE(fs::exists(path("launched-console")));
  EXPECT_FALSE(fs::exists(path("launched-sample")));
}

// open -a, -b and the storage URL start the Exec of the chosen entry: field codes such as %U are
// dropped, quoting is honoured, and the program runs in the entry's Path or else in HOME.
TEST_F(AppTools, OpenStartsApplicationsThroughTheirDesktopEntries) {
  fs::create_directories(path("work"));
  // The Exec path holds a space and is quoted, so the marker shows "--new-window" as the only
  // argument.
  desktop_entry("sample.desktop", "Name=Sample Editor\nName[de]=Beispiel\nExec=\"" +
                                      marker_program("sample editor", "sample") +
                                      "\" --new-window %U\n");
  // A helper kept out of menus under the same name loses to the real entry.
  desktop_entry("a-sample-helper.desktop", "Name=Sample Editor\nNoDisplay=true\nExec=" +
                                               marker_program("sample-helper", "helper") + "\n");
  // An entry's own Name wins over a browser that ps would give the same name.
  desktop_entry("chromium.desktop",
                "Name=Chromium\nExec=" + marker_program("chromium", "chromium") + " %U\n");
  desktop_entry(
      "google-chrome.desktop",
      "Name=Google Chrome\nExec=" + marker_program("google-chrome-stable", "chrome") + " %U\n");
  // Named by the browser it is, as ps names its processes.
  desktop_entry("firefox-esr.desktop",
                "Name=Firefox ESR\nExec=" + marker_program("firefox-esr", "firefox") + " %u\n");
  desktop_entry("org.gnome.baobab.desktop",
                "Name=Disk Usage Analyzer\nExec=" + marker_program("baobab", "storage") + "\n");
  desktop_entry("systemsettings.desktop",
                "Name=System Settings\nPath=" + path("work") +
                    "\nExec=" + marker_program("systemsettings", "settings") + " --overview\n");
  // An entry in a subfolder has the folder in its id.
  fs::create_directories(data_home() + "/applications/org.example");
  // The entry's id joins the subfolder and file name with "-", so "-b org.example-Tool" finds it.
  std::ofstream(data_home() + "/applications/org.example/Tool.desktop")
      << "[Desktop Entry]\nType=Application\nName=Tool\nExec="
      << marker_program("example-tool", "tool") << "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string tag, marker;
  };
  // The plain browser name finds the entry whose Name carries an extra word, through its program;
  // the storage URL starts the disk-usage entry; and the settings id starts the entry whose Path
  // makes its marker show the work folder.
  const std::vector<Case> cases = {
      {{"-a", "Sample Editor"}, "sample", "--new-window|" + path("home") + "\n"},
      {{"-a", "Firefox"}, "firefox", path("home") + "\n"},
      {{"-a", "Google Chrome"}, "chrome", path("home") + "\n"},
      {{"-a", "Chromium"}, "chromium", path("home") + "\n"},
      {{"x-apple.systempreferences:com.apple.settings.Storage"}, "storage", path("home") + "\n"},
      {{"-b", "com.apple.systempreferences"}, "settings", "--overview|" + path("work") + "\n"},
      {{"-b", "org.example-Tool"}, "tool", path("home") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    // An old marker is removed first, so only this run's launch can satisfy the wait.
    fs::remove(path("launched-" + c.tag));
    ToolRun run = run_tool("open", c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(wait_for_file(path("launched-" + c.tag)), c.marker);
  }
  // The helper kept out of menus under the same Name was never started.
  EXPECT_FALSE(fs::exists(path("launched-helper")));
}

// open -R asks the session's file manager over D-Bus to show the item and fails with the reason
// when none answers; each case runs on a private bus.
TEST_F(AppTools, RevealAsksTheSessionsFileManager) {
  const std::string record = path("shown");
  // A name with a space, a comma, both quote marks, a percent sign and two bytes above 0x7F, to
  // exercise escaping both in the call and in the URI.
  const std::string odd = path("a b,'c\"%\xc3\xa9.txt");
  std::ofstream(odd) << "x";
  fs::create_symlink(odd, path("link"));
  fs::create_directories(path("folder"));
  // One session bus per case: the file manager answers one call and ends.
  auto reveal = [&](const std::string& item, bool with_file_manager) {
    fs::remove(record);
    // The item arrives as "$1" (the "sh" after the script fills $0), so it needs no quoting inside
    // the script.
    std::string script = "exec '" + kCompatBin + "/open' -R \"$1\"";
    // With a file manager the script starts the fake one in the background, waits up to 200 times
    // 0.05 s for it to write its ready file, runs open, then waits for the manager to end and
    // exits with open's status.
    if (with_file_manager)
      script = "'" + std::string(ORVANE_FAKE_FILE_MANAGER) + "' '" + record + "' > '" +
               path("ready") + "' & for i in $(seq 200); do [ -s '" + path("ready") +
               "' ] && break; sleep 0.05; done; '" + kCompatBin +
               "/open' -R \"$1\"; status=$?; wait; exit $status";
    fs::remove(path("ready"));
    // dbus-run-session starts a private session bus for the script and ends it afterwards, so the
    // user's own session is not involved.
    auto output = run_process("dbus-run-session", {"--", "/bin/sh", "-c", script, "sh", item});
    EXPECT_TRUE(output) << (output ? "" : output.error());
    return output ? *output : ProcessOutput{};
  };
  struct Case {
    std::string item, uri;
  };
  // Expected URIs are percent-encoded, name the link rather than its target, drop a trailing slash
  // and resolve ".." by the path text, so "folder/../link" becomes "/link".
  const std::string base = "file://" + folder.path();
  for (const Case& c : {
           Case{odd, base + "/a%20b%2C%27c%22%25%C3%A9.txt"},
           Case{path("link"), base + "/link"},  // the link itself, not where it points
           Case{path("folder/"), base + "/folder"},
           Case{path("folder/../link"), base + "/link"},
       }) {
    SCOPED_TRACE(c.item);
    auto shown = reveal(c.item, true);
    EXPECT_EQ(shown.exit_status, 0) << shown.standard_error;
    // The fake records the URI, then the startup id, which open leaves empty.
    EXPECT_EQ(read_text(record), c.uri + "\nstartup id []\n");
  }

  // No file manager on the bus: an honest failure.
  if (fs::exists("/usr/share/dbus-1/services/org.freedesktop.FileManager1.service"))
    GTEST_SKIP() << "a real file manager would be started on the private bus";
  // Without the fake, nothing on the private bus owns the file manager name, so open exits with 1
  // and passes on gdbus's error.
  auto refused = reveal(odd, false);
  EXPECT_EQ(refused.exit_status, 1);
  // The message is searched for within standard error rather than compared whole.
  EXPECT_NE(refused.standard_error.find(
                "open: no file manager could show " + folder.path() +
                "/a b,'c\"%\xc3\xa9.txt: Error: GDBus.Error:org.freedesktop.DBus.Error."
                "ServiceUnknown: The name org.freedesktop.FileManager1 was not provided by any "
                ".service files\n"),
            std::string::npos)
      << refused.standard_error;
}

TEST_F(AppTools, RevealWithoutTheBusToolSaysSo) {
  const std::string item = path("item");
  std::ofstream(item) << "x";
  // PATH holds only the scratch bin folder, which this test leaves empty, so gdbus cannot be
  // found.
  ScopedEnv path_env("PATH", path("bin").c_str());
  ToolRun run = run_tool("open", {"-R", item});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "open: no file manager could show " + item + ": gdbus: No such file or directory\n");
}

TEST_F(AppTools, QuitAsksTheBrowsersMainProcessAndRunningFollowsIt) {
  // A real browser of this user would be signalled by the quit below, so the test steps aside.
  if (firefox_running()) GTEST_SKIP() << "a Firefox of this user is running";
  const std::string firefox = program_named("firefox");
  auto is_running = [&] {
    ToolRun run = run_tool("osascript", {"-e", "application \"Firefox\" is running"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return run.out;
  };
  // Quitting what does not run is no failure.
  EXPECT_EQ(run_tool("osascript", {"-e", "tell application \"Firefox\" to quit"}).status, 0);

  // With the browser's name as argv[0] the copy passes for its main process; the next copy's
  // arguments make it a content process.
  pid_t main = children.start(firefox, "firefox");
  // A tab's content process ends with its browser; it is never signalled on its own.
  pid_t tab = children.start(firefox, "firefox -contentproc -isForBrowser 41 tab");
  EXPECT_EQ(is_running(), "true\n");
  // An application with nothing running answers "false" rather than failing.
  EXPECT_EQ(run_tool("osascript", {"-e", "application \"Sample Editor\" is running"}).out,
            "false\n");

  ToolRun quit = run_tool("osascript", {"-e", "tell application \"Firefox\" to quit"});
  EXPECT_EQ(quit.status, 0) << quit.err;
  EXPECT_EQ(quit.out + quit.err, "");
  // The main process gets SIGTERM, the content process is left running, and "is running" then
  // answers false, so only main processes count towards it.
  EXPECT_EQ(children.end_signal(main), SIGTERM);
  EXPECT_TRUE(children.running(tab));
  EXPECT_EQ(is_running(), "false\n");
}

TEST_F(AppTools, BrowsersOnlyTheLinuxLayoutNamesAreFoundByTheirPrograms) {
  auto running = [&](const std::string& name) {
    return run_tool("osascript", {"-e", "application \"" + name + "\" is running"}).out;
  };
  if (running("Brave") != "false\n" || running("Vivaldi") != "false\n")
    GTEST_SKIP() << "a Brave or Vivaldi of this user is running";
  // Two browsers recognized by program name alone; quitting one must leave the other running and
  // still found.
  pid_t brave = children.start(program_named("brave"), "brave");
  pid_t vivaldi = children.start(program_named("vivaldi"), "vivaldi");
  EXPECT_EQ(running("Brave"), "true\n");
  ToolRun quit = run_tool("osascript", {"-e", "tell application \"Brave\" to quit"});
  EXPECT_EQ(quit.status, 0) << quit.err;
  EXPECT_EQ(children.end_signal(brave), SIGTERM);
  EXPECT_TRUE(children.running(vivaldi));
  EXPECT_EQ(running("Brave"), "false\n");
  EXPECT_EQ(running("Vivaldi"), "true\n");
}

TEST_F(AppTools, KillallOnlyEverSendsSigterm) {
  // The pid suffix makes the name unlikely to match anything else; at most 11 characters, it fits
  // the kernel's 15-character process name.
  const std::string name = "ovkill" + std::to_string(::getpid() % 100000);
  const std::string program = program_named(name);
  pid_t polite = children.start(program, name);
  pid_t stubborn = children.start(program, name, /*ignore_term=*/true);
  ToolRun run = run_tool("killall", {name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(children.end_signal(polite), SIGTERM);
  // The pause gives a late second signal time to act before the survivor is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(children.running(stubborn)) << "a process that ignores SIGTERM must survive";
}

TEST_F(AppTools, OtherUsersProcessesAreNeverTouched) {
  // Only root can start a process as another account.
  if (::geteuid() != 0) GTEST_SKIP() << "starting another user's process needs root";
  if (firefox_running()) GTEST_SKIP() << "a Firefox of this user is running";
  // The other user must be able to run the copies.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(path("bin"), fs::perms::owner_all | fs::perms::others_exec);
  const uid_t nobody = 65534;
  const std::string firefox = program_named("firefox");
  const std::string name = "ovother" + std::to_string(::getpid() % 100000);
  const std::string other = program_named(name);
  for (const auto& program : {firefox, other})
    fs::permissions(program, fs::perms::owner_all | fs::perms::others_exec);
  pid_t their_browser = children.start(firefox, "firefox", false, nobody);
  pid_t their_program = children.start(other, name, false, nobody);

  // The other account's copies count for nothing: the browser is not running, quitting it is no
  // failure, and killall finds nothing of ours and exits with 1.
  EXPECT_EQ(run_tool("osascript", {"-e", "application \"Firefox\" is running"}).out, "false\n");
  EXPECT_EQ(run_tool("osascript", {"-e", "tell application \"Firefox\" to quit"}).status, 0);
  ToolRun killed = run_tool("killall", {name});
  EXPECT_EQ(killed.status, 1);
  EXPECT_EQ(killed.err, "killall: No matching processes belonging to you were found\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(children.running(their_browser));
  EXPECT_TRUE(children.running(their_program));
}

// This user's running processes called `name` (the kernel's name), other than the ones listed.
std::vector<pid_t> processes_called(const std::string& name, const std::vector<pid_t>& except) {
  std::vector<pid_t> found;
  // Only numeric entries of /proc are processes; the owner of each entry is compared with this
  // process's effective user.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid_text = entry.path().filename().string();
    if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) continue;
    // comm holds the kernel's name with a newline at the end.
    if (read_text(entry.path().string() + "/comm") != name + "\n") continue;
    // Zombies (ended, not yet reaped by whoever adopted them) do not run.
    const std::string stat_text = read_text(entry.path().string() + "/stat");
    // The name in stat sits in parentheses and may itself hold spaces or ')', so the last ')' is
    // searched for; two characters on is the state letter, as in "123 (name) Z ...", where Z marks
    // a zombie.
    const size_t end_of_name = stat_text.rfind(')');
    if (end_of_name == std::string::npos || stat_text.substr(end_of_name + 2, 1) == "Z") continue;
    // The digit check above keeps stol from throwing.
    pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (std::find(except.begin(), except.end(), pid) == except.end()) found.push_back(pid);
  }
  return found;
}

TEST_F(AppTools, FinderIsTheFileManagerAndComesBackAsItWas) {
  // A real file manager of this name would be caught by the killall below, so the test steps
  // aside.
  if (!processes_called("spacefm", {}).empty()) GTEST_SKIP() << "a real spacefm is running";
  const std::string program = program_named("spacefm");
  // The copies started again are not our children: end them whatever happens here.
  struct EndCopies {
    // Ends only processes whose executable is this test's copy, so no other process of that name
    // is touched; as a local object it runs even when an ASSERT returns early.
    std::string program;
    ~EndCopies() {
      for (pid_t pid : processes_called("spacefm", {})) {
        std::error_code error;
        // The error_code form keeps a process that ended meanwhile from throwing; its empty result
        // then matches nothing.
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program)
          ::kill(pid, SIGKILL);
      }
    }
  } end_copies{program};
  pid_t manager = children.start(program, "spacefm");
  // killall with this name signals the session's file manager, which then comes back without our
  // help.
  ToolRun run = run_tool("killall", {"Finder"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(children.end_signal(manager), SIGTERM);
  // Started again with the same program and arguments, by itself and not by us.
  // A process caught inside its exec already has its new name but no arguments yet.
  std::vector<pid_t> again;
  auto arguments_of = [](pid_t pid) {
    return read_text("/proc/" + std::to_string(pid) + "/cmdline");
  };
  // Up to five seconds: 100 tries of 50 ms.
  for (int i = 0; i < 100; ++i) {
    again = processes_called("spacefm", {manager});
    if (!again.empty() && !arguments_of(again[0]).empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(again.size(), 1u);
  const std::string process_folder = "/proc/" + std::to_string(again[0]);
  // The explicit length keeps the embedded NULs: the seven-letter name and its NUL make 8 bytes,
  // "600" and its NUL 4, 12 in all, as /proc separates arguments.
  const std::string expected_arguments(
      "spacefm\0"
      "600\0",
      12);
  EXPECT_EQ(read_text(process_folder + "/cmdline"), expected_arguments)
      << read_text(process_folder + "/stat");
  EXPECT_EQ(fs::read_symlink(process_folder + "/exe"), program);
  ::kill(again[0], SIGTERM);
  // The restarted copy has just been sent SIGTERM; the loop waits up to five seconds for it to go
  // before the next part starts.
  for (int i = 0; i < 100 && !processes_called("spacefm", {manager}).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // One that does not close is neither forced nor started a second time.
  pid_t stubborn = children.start(program, "spacefm", /*ignore_term=*/true);
  // This copy ignores SIGTERM; killall still succeeds, the copy keeps running, and no second file
  // manager may appear next to it.
  run = run_tool("killall", {"Finder"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(children.running(stubborn));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a start would show by now
  EXPECT_EQ(processes_called("spacefm", {stubborn}), std::vector<pid_t>{});
}

// The care actions with the stand-ins as their tools.
TEST_F(AppTools, RestartQuitsAndReopensOnlyABrowserThatHasGone) {
  if (firefox_running()) GTEST_SKIP() << "a Firefox of this user is running";
  // Points the care actions at the built tools.
  ScopedEnv tools("ORVANE_TOOLS_DIR", kCompatBin.c_str());
  // Restarting reopens the browser through this entry, whose marker shows the launch.
  desktop_entry("firefox-esr.desktop",
                "Name=Firefox ESR\nExec=" + marker_program("firefox-esr", "firefox") + " %u\n");
  const std::string firefox = program_named("firefox");

  pid_t browser = children.start(firefox, "firefox");
  int signal = 0;
  // The callback is run while the action waits for the browser to go; here it waits for the child
  // to end and records its signal. After SIGTERM ended it, the browser is reopened through the
  // entry, whose marker shows the home folder and no arguments, as %u is dropped.
  auto restarted = platform_perform_care_action(
      "restartApp", "Firefox",
      [&](std::chrono::nanoseconds) { signal = children.end_signal(browser); });
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_EQ(restarted.value(), "Firefox has been restarted.");
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(wait_for_file(path("launched-firefox")), path("home") + "\n");

  // One that does not close (a save dialog, here an ignored SIGTERM) is left alone.
  fs::remove(path("launched-firefox"));
  pid_t busy = children.start(firefox, "firefox", /*ignore_term=*/true);
  // This copy ignores SIGTERM and the callback only sleeps, so the browser is still there
  // afterwards; the action refuses and reopens nothing.
  auto refused =
      platform_perform_care_action("restartApp", "Firefox", [](std::chrono::nanoseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Firefox is still running, possibly waiting for you to save work. It was not forced "
            "to quit.");
  EXPECT_TRUE(children.running(busy));
  // The pause gives a wrong relaunch time to write its marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(path("launched-firefox")));

  // quitApp only asks: it reports success although the copy that ignores SIGTERM keeps running.
  auto asked = platform_perform_care_action("quitApp", "Firefox");
  ASSERT_TRUE(asked) << asked.error();
  EXPECT_EQ(asked.value(), "Firefox has been asked to quit.");
  EXPECT_TRUE(children.running(busy));
}

}  // namespace
}  // namespace orvane
