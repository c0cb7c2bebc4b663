/*
 * Tests for the macOS process grouping code, covering five areas: how a ps command path becomes an
 * application or browser name; how processes are grouped, admitted, sorted and capped into top
 * applications; how browser processes and renderers are summed; how the busiest browser is chosen;
 * and how the WindowServer process is found. The `process` helper builds a `ProcessInfo` that
 * belongs to "alex" by default. The `TopApplications` fixture sets USER to "alex", so those
 * processes count as the current user's, and passing another user tests the user filter.
 */
#include "collectors/macos/process_grouping.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;

constexpr uint64_t kMiB = 1024 * 1024;

// Fills `ProcessInfo` in its field order (rss, cpu, elapsed, user, command), so the arguments here
// are reordered to match that order.
ProcessInfo process(std::string command, uint64_t rss, float cpu = 0.0f, std::string user = "alex",
                    std::optional<uint64_t> elapsed = std::nullopt) {
  return ProcessInfo{rss, cpu, elapsed, std::move(user), std::move(command)};
}

// The executable of an application bundle, as ps shows it.
std::string bundle(const std::string& name) {
  // For example, bundle("Quiet") gives "/Applications/Quiet.app/Contents/MacOS/Quiet", which
  // normalizes to "Quiet".
  return "/Applications/" + name + ".app/Contents/MacOS/" + name;
}

// Keeps the returned order, so comparing with a vector checks both which applications were
// admitted and how they were sorted.
std::vector<std::string> names_of(const std::vector<ApplicationSnapshot>& apps) {
  std::vector<std::string> names;
  for (const auto& app : apps) names.push_back(app.name);
  return names;
}

// The cases show the naming rules. Two rules override the bundle folder: a "Code Helper" path
// becomes Visual Studio Code, and a known word such as "notes-helper" wins. The rules are checked
// in order, so "Notes Cursor" gives Cursor. "pathfinder" gives Finder, which shows that a
// lowercase substring still matches. A trailing space and a doubled ".app" are trimmed. A bare
// name, and one with non-ASCII letters, come back unchanged.
TEST(ApplicationName, RulesInOrder) {
  struct Case {
    const char* command;
    const char* name;
  };
  for (const Case& c : {
           Case{"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", "Google Chrome"},
           Case{"/Applications/Foo.app/Contents/Frameworks/Code Helper (GPU).app/x",
                "Visual Studio Code"},
           Case{"/Applications/Cursor.app/Contents/MacOS/Cursor", "Cursor"},
           Case{"/Applications/Notes Cursor.app/x", "Cursor"},  // earlier rule wins
           Case{"/Applications/Stickies.app/Contents/PlugIns/notes-helper", "Notes"},
           Case{"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", "Finder"},
           Case{"/usr/local/bin/pathfinder", "Finder"},
           Case{"/x/WindowServer", "WindowServer"},
           Case{"/Applications/Big Editor.app/Contents/MacOS/Big Editor ", "Big Editor"},
           Case{"/Applications/Weird.app.app", "Weird"},
           Case{"kernel_task", "kernel_task"},
           Case{"/Applications/Grüße.app/Contents/MacOS/Grüße", "Grüße"},
       }) {
    // Streaming the command into the failure message identifies which case failed inside the loop.
    EXPECT_EQ(normalize_application_name(c.command), c.name) << c.command;
  }
}

// Chrome, Edge, Firefox's plugin-container and the WebKit content process each map to their
// browser; WebKit maps to Safari. A non-browser bundle such as Slack gives no name.
TEST(BrowserName, RulesInOrder) {
  EXPECT_EQ(browser_name("/Applications/Google Chrome.app/x"), "Google Chrome");
  EXPECT_EQ(browser_name("/Applications/Microsoft Edge.app/x"), "Microsoft Edge");
  EXPECT_EQ(browser_name("/Applications/Firefox.app/Contents/MacOS/plugin-container"), "Firefox");
  EXPECT_EQ(browser_name("/x/com.apple.WebKit.WebContent"), "Safari");
  EXPECT_EQ(browser_name("/Applications/Safari.app/Contents/MacOS/Safari"), "Safari");
  EXPECT_EQ(browser_name("/Applications/Slack.app/x"), std::nullopt);
}

class TopApplications : public ::testing::Test {
 protected:
  ScopedEnv user{"USER", "alex"};
  // 16000 MiB, chosen so that the 0.5 % memory bound is a whole 80 MiB and the 0.4 % case below is
  // 64 MiB.
  static constexpr uint64_t kTotal = 16000 * kMiB;  // 0.5 % is exactly 80 MiB
};

// Only Finder and Terminal survive. Terminal comes from its known name even outside a bundle.
// Every other row is dropped despite large memory or CPU: a bundle under /usr/libexec with an
// unknown name, mds_stores inside an /Applications bundle, sam's process, a bare node binary,
// Chrome, Orvane itself, and a process with zero resident memory.
TEST_F(TopApplications, AdmissionRules) {
  const std::vector<ProcessInfo> processes{
      process("/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", 200 * kMiB),
      process("/usr/libexec/Sneaky.app/helper", 900 * kMiB, 50.0f),
      process("/usr/libexec/Terminal-helper", 100 * kMiB),  // a known name beats the folder rule
      process("/Applications/Tools.app/Contents/MacOS/mds_stores", 900 * kMiB, 50.0f),
      process("/Applications/Chat.app/Contents/MacOS/Chat", 300 * kMiB, 0.0f, "sam"),
      process("/opt/homebrew/bin/node", 900 * kMiB, 80.0f),
      process("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome", 900 * kMiB, 80.0f),
      process("/Applications/Orvane.app/Contents/MacOS/Orvane", 900 * kMiB, 80.0f),
      process("/Applications/Empty.app/Contents/MacOS/Empty", 0, 90.0f),
  };
  // Finder (200 MiB) comes before Terminal (100 MiB); both have 0 % CPU, so memory decides the
  // order.
  EXPECT_EQ(names_of(collect_top_applications(processes, kTotal)),
            (std::vector<std::string>{"Finder", "Terminal"}));
}

TEST_F(TopApplications, OtherUsersCountWhenUserIsUnset) {
  // A null value unsets USER for this test only, on top of the fixture's "alex", and then sam's
  // process is counted.
  ScopedEnv no_user{"USER", nullptr};
  const std::vector<ProcessInfo> processes{
      process("/Applications/Chat.app/Contents/MacOS/Chat", 300 * kMiB, 0.0f, "sam")};
  EXPECT_EQ(names_of(collect_top_applications(processes, kTotal)),
            std::vector<std::string>{"Chat"});
}

// The bounds are 80 MiB of memory or 1.0 % CPU, both inclusive. Quiet (64 MiB, 0.9 %) drops out.
// Busy stays on CPU alone, and Large stays at exactly 80 MiB. The two Split halves merge into 64
// MiB and 1.0 %, so the bounds apply to group sums. The expected order is Busy (1.0 %, 65 MiB),
// then Split (1.0 %, 64 MiB), then Large (0 %).
TEST_F(TopApplications, SmallGroupsDropUnlessCpuOrMemoryReachesTheBound) {
  // 16000 MiB * 4 / 1000 = 64 MiB.
  const uint64_t small = kTotal * 4 / 1000;  // 0.4 %
  const std::vector<ProcessInfo> processes{
      process(bundle("Quiet"), small, 0.9f),        process(bundle("Busy"), small + kMiB, 1.0f),
      process(bundle("Large"), kTotal / 200, 0.0f),  // exactly 0.5 %
      process(bundle("Split"), small / 2, 0.5f),     // two halves of one group
      process(bundle("Split"), small / 2, 0.5f),
  };
  EXPECT_EQ(names_of(collect_top_applications(processes, kTotal)),
            (std::vector<std::string>{"Busy", "Split", "Large"}));
  // Without a total, nothing is too small.
  EXPECT_EQ(collect_top_applications(processes, 0).size(), 4u);
}

// App0 and App1 run at 5 % CPU, the rest at 2 %, and memory rises with the index. Sorting by CPU
// and then memory, both descending, gives App1, App0, App8 … App2. Keeping eight drops App2, the
// smallest of the 2 % group.
TEST_F(TopApplications, SortedByCpuThenMemoryAndCutAtEight) {
  std::vector<ProcessInfo> processes;
  for (int i = 0; i < 9; ++i) {
    processes.push_back(process(bundle("App" + std::to_string(i)),
                                (100 + static_cast<uint64_t>(i)) * kMiB, i < 2 ? 5.0f : 2.0f));
  }
  const auto apps = collect_top_applications(processes, kTotal);
  EXPECT_EQ(names_of(apps), (std::vector<std::string>{"App1", "App0", "App8", "App7", "App6",
                                                      "App5", "App4", "App3"}));
}

// Both renderers and the main process are summed even though the main process belongs to sam.
// Memory is 300 + 500 + 200 = 1000 MiB and CPU is 1 + 2 + 0.5 = 3.5. The oldest age is the largest
// known elapsed time, 7200, while the renderer with no elapsed time is ignored.
TEST(BrowserHealth, SumsProcessesAndRenderers) {
  const std::string chrome = "/Applications/Google Chrome.app/Contents/";
  const std::string renderer = chrome + "Frameworks/Google Chrome Helper (Renderer).app/x";
  const auto health = collect_browser_health({
      process(renderer, 300 * kMiB, 1.0f, "alex", 100),
      process(renderer, 500 * kMiB, 2.0f, "alex", std::nullopt),
      process(chrome + "MacOS/Google Chrome", 200 * kMiB, 0.5f, "sam", 7200),
  });
  ASSERT_EQ(health.browsers.size(), 1u);
  const auto& b = health.browsers[0];
  EXPECT_EQ(b.process_count, 3u);
  EXPECT_EQ(b.renderer_count, 2u);
  EXPECT_EQ(b.renderer_memory_bytes, 800 * kMiB);
  EXPECT_EQ(b.largest_renderer_bytes, 500 * kMiB);
  EXPECT_EQ(b.memory_bytes, 1000 * kMiB);
  EXPECT_FLOAT_EQ(b.cpu_percent, 3.5f);
  EXPECT_EQ(b.oldest_process_seconds, 7200u);
}

// Renderers are "(Renderer)" helpers, the WebKit content process, "Safari Web Content" and
// Firefox's plugin-container. The GPU helper and the main browser executables still form a
// browser, but with zero renderers.
TEST(BrowserHealth, RendererDetection) {
  struct Case {
    const char* command;
    bool renderer;
  };
  for (const Case& c : {
           Case{"/A/Google Chrome Helper (Renderer)", true},
           Case{"/A/Google Chrome Helper (GPU)", false},
           Case{"/A/Microsoft Edge Helper (Renderer)", true},
           Case{"/A/com.apple.WebKit.WebContent", true},
           Case{"/A/Safari Web Content", true},
           Case{"/A/Firefox.app/Contents/MacOS/plugin-container", true},
           Case{"/A/Firefox.app/Contents/MacOS/firefox", false},
           Case{"/A/Safari.app/Contents/MacOS/Safari", false},
       }) {
    const auto health = collect_browser_health({process(c.command, kMiB)});
    ASSERT_EQ(health.browsers.size(), 1u) << c.command;
    EXPECT_EQ(health.browsers[0].renderer_count, c.renderer ? 1u : 0u) << c.command;
  }
  // When no process has an elapsed time, the oldest age stays empty rather than 0.
  EXPECT_EQ(
      collect_browser_health({process("/A/firefox", kMiB)}).browsers[0].oldest_process_seconds,
      std::nullopt);
}

TEST(RendererHealth, BusiestByRenderersThenMemoryThenLaterPosition) {
  auto browser = [](const char* name, uint32_t renderers, uint64_t memory) {
    BrowserSnapshot b;
    b.name = name;
    b.renderer_count = renderers;
    b.memory_bytes = memory;
    // renderers is uint32_t and kMiB is uint64_t, so the product is computed in 64 bits.
    b.renderer_memory_bytes = renderers * kMiB;
    b.largest_renderer_bytes = renderers;
    return b;
  };
  struct Case {
    std::vector<BrowserSnapshot> browsers;
    const char* busiest;
  };
  // Firefox wins on more renderers (6 to 5). On a renderer tie, Safari wins on memory (900 to
  // 100). On a full tie, the later entry, Firefox, is chosen.
  for (const Case& c : {
           Case{{browser("Safari", 5, 900), browser("Firefox", 6, 100)}, "Firefox"},
           Case{{browser("Safari", 5, 900), browser("Firefox", 5, 100)}, "Safari"},
           Case{{browser("Safari", 5, 100), browser("Firefox", 5, 100)}, "Firefox"},
       }) {
    const auto health = summarize_renderer_health(BrowserHealthSnapshot{c.browsers});
    EXPECT_EQ(health.busiest_browser, c.busiest);
    EXPECT_EQ(health.busiest_browser_label, c.busiest);
    EXPECT_EQ(health.total_renderer_count,
              c.browsers[0].renderer_count + c.browsers[1].renderer_count);
  }
  // An empty snapshot gives no busiest browser and zero totals.
  const auto none = summarize_renderer_health({});
  EXPECT_EQ(none.busiest_browser, std::nullopt);
  EXPECT_EQ(none.total_renderer_memory_bytes, 0u);
  EXPECT_EQ(none.busiest_renderer_count, 0u);
}

// "mywindowserverd" does not match. The SkyLight process is returned although a later WindowServer
// uses more memory, so the first match wins whatever its user or size.
TEST(WindowServer, FirstMatchingProcessOfAnyUser) {
  const auto found = find_window_server({
      process("/usr/bin/mywindowserverd", kMiB),
      process("/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer",
              3 * kMiB, 4.0f, "_windowserver", 60),
      process("/x/WindowServer", 9 * kMiB),
  });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->memory_bytes, 3 * kMiB);
  EXPECT_EQ(found->elapsed_seconds, 60u);
  EXPECT_EQ(find_window_server({process("/bin/zsh", kMiB)}), std::nullopt);
}

}  // namespace
}  // namespace orvane
