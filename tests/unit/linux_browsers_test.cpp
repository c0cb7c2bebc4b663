// The linux layout's browsers, from recorded process lists of each browser as a package, a Flatpak
// and a Snap install it, through the whole sampler.

#include "collectors/macos/linux_browsers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collectors/macos/system_snapshot.h"

namespace orvane {
namespace {

// One recorded process, written into both ps forms the sampler asks for; pid and parent tie
// helpers to their main process.
struct Process {
  int pid;
  int parent;
  const char* user;
  const char* arguments;  // the command line
  // Resident size in KiB for the memory form; the default 10240 keeps every process equal unless a
  // case sets it.
  uint64_t kib = 10240;
  // What the first list shows in its command column (the stand-in's path, or a kernel name).
  const char* command = "/usr/bin/something";
};

// Reads a recorded tool output from the fixtures folder; a file that cannot be opened gives an
// empty string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ORVANE_FIXTURES_DIR) + "/macos/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The recorded machine, with `processes` as the process lists of both forms `ps` is asked for.
ToolRunner machine_with(const std::vector<Process>& processes) {
  // The runner captures the list by value, so it stays valid after the caller's vector is gone.
  return [processes](const std::string& program,
                     const std::vector<std::string>& arguments) -> Result<std::string> {
    if (program == "sysctl") {
      // The first argument tells the two sysctl queries apart: "-n" gets the memory size, anything
      // else the swap usage.
      return fixture(arguments[0] == "-n" ? "sysctl_memsize.txt" : "sysctl_swapusage.txt");
    }
    // Every tool other than sysctl and ps answers with the fixture named after the program.
    if (program != "ps") return fixture(program + ".txt");
    std::string out;
    // The field list in the second argument picks the form: the command-line form prints pid,
    // parent, user and arguments; the other prints pid, KiB, fixed CPU figures, user and the
    // command column.
    const bool command_lines = arguments.at(1) == "pid=,ppid=,user=,args=";
    for (const Process& p : processes) {
      out += std::to_string(p.pid) + " ";
      if (command_lines) {
        out += std::to_string(p.parent) + " " + p.user + " " + p.arguments + "\n";
      } else {
        // For a default Process with pid 100 this line reads "100 10240 1.0 01:00:00 <user>
        // /usr/bin/something".
        out += std::to_string(p.kib) + " 1.0 01:00:00 " + p.user + " " + p.command + "\n";
      }
    }
    return out;
  };
}

// Collects a whole snapshot for the Linux layout from the recorded machine, with `own` listing
// process ids to keep out as this program's own. A failed collection is reported and replaced by
// an empty snapshot, so the checks that follow fail on content instead of reading an error.
SystemSnapshot sample(const std::vector<Process>& processes, const std::set<int>& own = {}) {
  auto snapshot =
      collect_system_snapshot(machine_with(processes), own, platform::Layout::kLinux, "alex");
  EXPECT_TRUE(snapshot) << snapshot.error();
  return snapshot ? snapshot.value() : SystemSnapshot{};
}

// "Name processes/renderers", largest memory first.
std::string browsers_of(const SystemSnapshot& snapshot) {
  // Names are joined with ", " in the order the snapshot keeps; no browsers give an empty string,
  // which the no-browser cases expect.
  std::string text;
  for (const BrowserSnapshot& browser : snapshot.browser_health.browsers) {
    if (!text.empty()) text += ", ";
    text += browser.name + " " + std::to_string(browser.process_count) + "/" +
            std::to_string(browser.renderer_count);
  }
  return text;
}

// Each case is sampled on its own machine, and its expected string gives every browser's process
// count, then its renderer count.
TEST(LinuxBrowsers, EachBrowserByItsProgramAndCommandLine) {
  struct Case {
    const char* shape;
    std::vector<Process> processes;
    const char* browsers;
  };
  // Counting, traced through the first case: all four processes belong to the browser, the helper
  // by its program path, so the count is 4; of the two content processes only the one whose
  // command line ends in "tab" is a renderer, giving 1, while the one ending in "rdd" is not.
  // Helpers whose parent is 1, such as crash handlers, still count when their program path is the
  // browser's.
  const std::vector<Case> cases{
      {"Firefox package",
       {{100, 1, "alex", "/usr/lib/firefox-esr/firefox-esr"},
        {101, 100, "alex",
         "/usr/lib/firefox-esr/firefox-esr -contentproc -childID 1 -isForBrowser -prefsLen 31 "
         "-parentBuildID 20241118 {5f2c} 100 true tab"},
        {102, 100, "alex",
         "/usr/lib/firefox-esr/firefox-esr -contentproc -parentBuildID 20241118 {9a1e} 100 "
         "true rdd"},
        {103, 100, "alex", "/usr/lib/firefox-esr/crashhelper 100"}},
       "Firefox 4/1"},
      {"Firefox Snap",
       {{100, 1, "alex", "/snap/firefox/5187/usr/lib/firefox/firefox"},
        {101, 100, "alex",
         "/snap/firefox/5187/usr/lib/firefox/firefox -contentproc -isForBrowser {1} 100 true tab"},
        {102, 100, "alex",
         "/snap/firefox/5187/usr/lib/firefox/firefox -contentproc -isForBrowser {2} 100 true tab"}},
       "Firefox 3/2"},
      {"Firefox Flatpak",
       {{100, 1, "alex", "/app/lib/firefox/firefox --name org.mozilla.firefox"},
        {101, 100, "alex", "/app/lib/firefox/firefox -contentproc {1} 100 true tab"}},
       "Firefox 2/1"},
      {"Chromium package (the kernel name says chromium too, but so would anything)",
       {{200, 1, "alex", "/usr/lib/chromium/chromium --enable-features=UseOzonePlatform", 10240,
         "chromium"},
        {201, 200, "alex", "/usr/lib/chromium/chromium --type=zygote --crashpad-handler-pid=202"},
        {202, 1, "alex", "/usr/lib/chromium/chrome_crashpad_handler --monitor-self"},
        {203, 201, "alex",
         "/usr/lib/chromium/chromium --type=renderer --crashpad-handler-pid=202 --lang=en-US "
         "--renderer-client-id=7"}},
       "Chromium 4/1"},
      {"Chromium Snap",
       {{200, 1, "alex", "/snap/chromium/2890/usr/lib/chromium-browser/chrome"},
        {201, 200, "alex", "/snap/chromium/2890/usr/lib/chromium-browser/chrome --type=renderer"}},
       "Chromium 2/1"},
      {"Chromium Flatpak",
       {{200, 1, "alex", "/app/chromium/chrome"},
        {201, 200, "alex", "/app/chromium/chrome --type=renderer --lang=en-US"}},
       "Chromium 2/1"},
      {"Google Chrome package (its wrapper's name kept as the first argument)",
       {{300, 1, "alex", "/usr/bin/google-chrome-stable"},
        {301, 300, "alex", "/opt/google/chrome/chrome --type=renderer --lang=de"},
        {302, 300, "alex", "/opt/google/chrome/chrome --type=gpu-process"},
        {303, 1, "alex", "/opt/google/chrome/chrome_crashpad_handler --monitor-self-annotation"}},
       "Google Chrome 4/1"},
      {"Google Chrome Flatpak",
       {{300, 1, "alex", "/app/extra/chrome"},
        {301, 300, "alex", "/app/extra/chrome --type=renderer"}},
       "Google Chrome 2/1"},
      {"Microsoft Edge package",
       {{400, 1, "alex", "/opt/microsoft/msedge/msedge"},
        {401, 400, "alex", "/opt/microsoft/msedge/msedge --type=renderer"},
        {402, 1, "alex", "/opt/microsoft/msedge/msedge_crashpad_handler"}},
       "Microsoft Edge 3/1"},
      {"Brave as package, Snap and Flatpak",
       {{500, 1, "alex", "/opt/brave.com/brave/brave"},
        {501, 500, "alex", "/opt/brave.com/brave/brave --type=renderer"},
        {510, 1, "alex", "/snap/brave/486/opt/brave.com/brave/brave --type=renderer"},
        {520, 1, "alex", "/app/brave/brave --type=renderer"}},
       "Brave 4/3"},
      {"Vivaldi and Opera",
       {{600, 1, "alex", "/opt/vivaldi/vivaldi-bin", 20480},
        {601, 600, "alex", "/opt/vivaldi/vivaldi-bin --type=renderer", 20480},
        {700, 1, "alex", "/usr/lib/x86_64-linux-gnu/opera/opera"},
        {701, 700, "alex", "/usr/lib/x86_64-linux-gnu/opera/opera --type=renderer"},
        {702, 700, "alex", "/snap/opera/300/usr/lib/x86_64-linux-gnu/opera/opera --type=utility"}},
       "Vivaldi 2/1, Opera 3/1"},
      {"GNOME Web: its web processes, sandboxed or not, are its renderers",
       {{800, 1, "alex", "/usr/bin/epiphany"},
        {801, 800, "alex", "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/WebKitNetworkProcess 7 21"},
        {802, 800, "alex",
         "/usr/bin/bwrap --args 41 -- /usr/lib/x86_64-linux-gnu/webkitgtk-6.0/"
         "WebKitWebProcess 9 25"},
        {803, 802, "alex", "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/WebKitWebProcess 9 25"},
        {804, 800, "alex", "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/WebKitWebProcess 11 27"}},
       "GNOME Web 4/2"},
      {"GNOME Web Flatpak", {{800, 1, "alex", "/app/bin/epiphany"}}, "GNOME Web 1/0"},
      {"a mail client's and a help viewer's web processes are no browser's",
       {{900, 1, "alex", "/usr/bin/geary"},
        {901, 900, "alex", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess 12 40"},
        {902, 1, "alex", "/usr/bin/yelp"},
        {903, 902, "alex", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess 13 41"},
        {904, 903, "alex", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess 14 42"}},
       ""},
      {"another account's Chromium, and a helper whose GNOME Web is another account's",
       {{200, 1, "sam", "/usr/lib/chromium/chromium"},
        {201, 200, "sam", "/usr/lib/chromium/chromium --type=renderer"},
        {800, 1, "sam", "/usr/bin/epiphany"},
        {801, 800, "alex", "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/WebKitWebProcess 9 25"}},
       ""},
      {"browser words elsewhere on a command line, or in the kernel's name",
       {{950, 1, "alex", "/usr/bin/vim /home/alex/firefox/notes.txt"},
        {951, 1, "alex", "/usr/share/code/code --type=renderer", 10240, "chrome"},
        {952, 1, "alex", "python3 fake-firefox.py", 10240, "firefox"},
        {953, 1, "alex", "/home/alex/src/firefox/mach build"},
        {954, 1, "alex", "[kworker/0:1-firefox]"},
        {955, 1, "alex", "/usr/bin/operator-tool --type=renderer"}},
       ""},
  };
  // The shape text is printed with any mismatch, so a failure names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(browsers_of(sample(c.processes)), c.browsers) << c.shape;
  }
}

TEST(LinuxBrowsers, OrvanesOwnWebProcessesAndBrowsersStayOutOfTheApplications) {
  // Own ids 110 and 111 keep this program and its web process out of every list; the browser is
  // known by its command line although its command column shows another path, and the other
  // account's program is dropped, so only pid 120 remains an application.
  const SystemSnapshot s = sample(
      {
          {100, 1, "alex", "/usr/bin/brave-browser-stable", 512000,
           "/Applications/Brave Web Browser.app/Contents/MacOS/brave"},
          {110, 1, "alex", "/usr/lib/x86_64-linux-gnu/orvane/orvane", 40960},
          {111, 110, "alex", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess 5 6",
           40960},
          {120, 1, "alex", "/usr/bin/slack", 409600,
           "/Applications/Slack.app/Contents/MacOS/slack"},
          {130, 1, "sam", "/usr/bin/discord", 409600,
           "/Applications/Discord.app/Contents/MacOS/Discord"},
      },
      {110, 111});
  // One process and no renderers, as the browser has no children here.
  EXPECT_EQ(browsers_of(s), "Brave 1/0");
  std::vector<std::string> names;
  for (const auto& app : s.applications) names.push_back(app.name);
  EXPECT_EQ(names, std::vector<std::string>{"Slack"});
}

// Only root and another account run processes here, yet the machine-wide memory, CPU, storage and
// window-server figures still come through, while browser and renderer counts stay at zero.
TEST(LinuxBrowsers, MachineWideFiguresStayWhole) {
  // Only other accounts run anything: the machine is measured all the same.
  const SystemSnapshot s = sample({
      {143, 1, "root", "/usr/lib/xorg/Xorg :0", 262144,
       "/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer"},
      {200, 1, "sam", "/usr/lib/chromium/chromium --type=renderer", 512000},
  });
  EXPECT_EQ(s.memory_total_bytes, 17179869184u);
  EXPECT_FLOAT_EQ(s.cpu_idle_percent, 84.61f);
  EXPECT_EQ(s.storage_available_bytes, 139876543ull * 1024);
  ASSERT_TRUE(s.window_server);
  // Memory is the recorded KiB times 1024: 262144 KiB make 268435456 bytes.
  EXPECT_EQ(s.window_server->memory_bytes, 262144u * 1024ull);
  EXPECT_TRUE(s.browser_health.browsers.empty());
  EXPECT_EQ(s.renderer_health.total_renderer_count, 0u);
}

TEST(LinuxBrowsers, CommandLinesKeepTheirSpacingAndOddLinesAreSkipped) {
  // Of the four lines two survive: "junk" has too few fields and "13 12 alex" has no arguments,
  // while the "x y" line keeps its arguments despite unparsable ids.
  const auto lines = read_command_lines(
      "  12     1 alex     /opt/My  Apps/tool --flag  x  \n"
      "junk\n"
      "x y alex /usr/bin/epiphany\n"
      "13 12 alex\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pid, 12);
  EXPECT_EQ(lines[0].parent, 1);
  EXPECT_EQ(lines[0].user, "alex");
  // Leading and trailing spaces go, but runs of spaces inside the arguments stay as written.
  EXPECT_EQ(lines[0].arguments, "/opt/My  Apps/tool --flag  x");
  EXPECT_EQ(lines[1].pid, 0);  // no usable id: never matched to a process
  EXPECT_EQ(lines[1].arguments, "/usr/bin/epiphany");
}

TEST(LinuxBrowsers, CareActionsKnowEveryNameTheReportGives) {
  // Every display name the report gives is accepted; other spellings, a lowercase name and the
  // empty string are refused.
  for (const char* name : {"Firefox", "Chromium", "Google Chrome", "Microsoft Edge", "Brave",
                           "Vivaldi", "Opera", "GNOME Web"}) {
    EXPECT_TRUE(is_linux_browser_name(name)) << name;
  }
  for (const char* name : {"Safari", "chromium", "Epiphany", ""}) {
    EXPECT_FALSE(is_linux_browser_name(name)) << name;
  }
}

}  // namespace
}  // namespace orvane
