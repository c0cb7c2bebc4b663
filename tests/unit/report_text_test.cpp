/*
 * Tests for the plain-text report and its terminal escaping. They cover a full calm report, the
 * header's system name and local time, the conversion of "Unix N" stamps, the main-reducer line,
 * the empty application list, and `terminal_safe` escaping. `ScopedTimeZone` sets TZ and calls
 * tzset, so the C time functions the formatter relies on read the zone a test chooses.
 */
#include "models/report_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "evaluation/evaluate.h"
#include "evaluation_fixtures.h"
#include "test_support.h"
#include "util/utf8.h"

namespace orvane {
namespace {

// The process's time zone for one test.
class ScopedTimeZone {
 public:
  // in_place builds the ScopedEnv inside the optional; tzset must follow so the new TZ is read.
  explicit ScopedTimeZone(const char* zone) : env_(std::in_place, "TZ", zone) { tzset(); }
  // The override is dropped before tzset so the zone is reread from the environment left behind. A
  // plain member would be destroyed only after this body had already run tzset.
  ~ScopedTimeZone() {
    env_.reset();
    tzset();
  }

 private:
  std::optional<testing::ScopedEnv> env_;
};

// With no system argument the header names macOS. The expected text is the whole report, so any
// change of layout or wording must be mirrored here.
TEST(ReportText, CalmReportWithOneApplication) {
  ScopedTimeZone zone("UTC");
  SystemSnapshot snapshot = testing::calm_snapshot();
  snapshot.applications = {testing::application("Codex", 12.0f, 2 * testing::kGiB)};
  EXPECT_EQ(format_report_text(evaluate(snapshot)),
            "Orvane Today (macOS, 2023-11-14 22:13 UTC)\n"
            "\n"
            "System score: 96/100, healthy\n"
            "Focus time left: 6h 24m (green)\n"
            "\n"
            "Recommendation: No action needed right now. (+0 minutes)\n"
            "  Nothing is close enough to reserve to interrupt your work. Smallest action: keep "
            "working. Expected interruption: none. Expected benefit: protect momentum.\n"
            "\n"
            "Domains\n"
            "  Memory        OK       Working memory has room.\n"
            "                         8.0 GB of 16.0 GB RAM used, 8.0 GB available, 0 MB swap\n"
            "  Storage       OK       Disk space has room.\n"
            "                         500.0 GB of 1000.0 GB used on your Mac, 500.0 GB free, "
            "5.0 MB/s disk activity\n"
            "  Processor     OK       Processor has room.\n"
            "                         20% processor used, 80% reserve\n"
            "  Browser       Healthy  No browser pressure detected.\n"
            "                         No browser pressure\n"
            "  Applications  OK       Applications look steady.\n"
            "                         Codex using 2.0 GB RAM and 12% CPU\n"
            "\n"
            "Applications\n"
            "  Codex: 2.0 GB RAM, 12% CPU. Codex is shaping today's check-in.\n"
            "    No recommendation (+0 minutes), protected work\n");
}

TEST(ReportText, FirstLineNamesTheSystemAndTheLocalTime) {
  // A POSIX TZ rule carries its own offsets and switch dates, so the test does not depend on zone
  // files installed on the machine.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");  // a rule, so no time zone files are needed
  const TodayOrvane report = evaluate(testing::calm_snapshot());
  const std::string text = format_report_text(report, "Linux");
  EXPECT_TRUE(text.starts_with("Orvane Today (Linux, 2023-11-14 23:13 CET)\n\n")) << text;
  struct Case {
    const char* collected_at;
    const char* shown;
  };
  // Valid stamps are shown in local time, with the winter or summer abbreviation. A negative
  // number, trailing junk, a value too large, or text without the "Unix " prefix is returned
  // unchanged.
  for (const Case& c :
       {Case{"Unix 0", "1970-01-01 01:00 CET"}, Case{"Unix 1751328000", "2025-07-01 02:00 CEST"},
        Case{"Unix -5", "Unix -5"}, Case{"Unix 12x", "Unix 12x"},
        Case{"Unix 99999999999999999999", "Unix 99999999999999999999"},
        Case{"yesterday", "yesterday"}}) {
    EXPECT_EQ(local_time_text(c.collected_at), c.shown) << c.collected_at;
  }
}

TEST(ReportText, NamesTheMainReducerAndAnEmptyApplicationList) {
  TodayOrvane report = evaluate(testing::calm_snapshot());
  // Setting a primary reducer adds a "Main reducer:" line right after the focus line; the calm
  // snapshot has no applications, so the placeholder line appears.
  report.focus_prediction.primary_reducer = report.focus_prediction.contributors[0];
  const std::string text = format_report_text(report);
  EXPECT_NE(text.find("Focus time left: 6h 24m (green)\nMain reducer: Memory\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nApplications\n  No application is standing out right now.\n"),
            std::string::npos)
      << text;
}

TEST(TerminalSafe, ControlCharactersBecomeVisible) {
  struct Case {
    std::string text;
    std::string shown;
  };
  for (const Case& c : {
           Case{"Big Editor", "Big Editor"},
           Case{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 back\\slash",
                "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 back\\slash"},
           Case{"Evil\x1b[2J\x1b]0;owned\x07", "Evil\\x1b[2J\\x1b]0;owned\\x07"},
           Case{"tab\there\nline\rback\x7f", "tab\\x09here\\x0aline\\x0dback\\x7f"},
           Case{std::string("nul\0end", 7), "nul\\x00end"},
           Case{"csi\xc2\x9b"
                "2J and nbsp\xc2\xa0",
                "csi\\u009b2J and nbsp\xc2\xa0"},
           Case{"bad\xff\xc3", "bad\\xff\\xc3"},
       }) {
    EXPECT_EQ(terminal_safe(c.text), c.shown) << c.shown;
  }
}

// An application name carrying ESC and a lone 0x9b byte is shown escaped, and no byte of the whole
// text is a control byte other than newline.
TEST(ReportText, OutsideNamesCannotSteerTheTerminal) {
  SystemSnapshot snapshot = testing::calm_snapshot();
  snapshot.applications = {testing::application("Evil\x1b[2J\x9b", 12.0f, 2 * testing::kGiB)};
  const std::string text = format_report_text(evaluate(snapshot));
  EXPECT_NE(text.find("  Evil\\x1b[2J\\x9b: 2.0 GB RAM"), std::string::npos) << text;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || byte == '\n') << static_cast<int>(byte);
    EXPECT_NE(byte, 0x7f);
  }
}

}  // namespace
}  // namespace orvane
