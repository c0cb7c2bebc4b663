// The recovery check: the summary of three snapshots, and three real collections from recorded
// macOS tool output.

#include "recovery_check/recovery_check.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "recovery_check/recovery_check_json.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;

constexpr uint64_t kGiB = 1'073'741'824;
constexpr uint64_t kMiB = 1'048'576;

// These texts are compared verbatim, so any wording change in the recovery check must be copied
// here.
constexpr const char* kDiskAction =
    "Review large files to create disk headroom. Avoid starting more builds while space is tight.";
constexpr const char* kReviewAction =
    "Review the application details below. Restart a browser only if you have saved its work and "
    "it remains a contributor, then check again.";
constexpr const char* kBusyAction =
    "Let active work finish or pause it in its own app, then check again. Orvane will not stop "
    "Codex or other active projects.";
constexpr const char* kSwapGrew =
    " Swap grew during this check: memory demand is consuming additional disk space.";
constexpr const char* kSwapInUse =
    " Swap is in use. Existing swap alone does not prove current memory pressure; compare another "
    "check after the workload settles.";

// Sets only idle CPU, swap and free disk; every other field keeps its default, so no applications
// are present.
SystemSnapshot sample(float idle, uint64_t swap = 0, uint64_t free_bytes = 100 * kGiB) {
  SystemSnapshot snapshot;
  snapshot.cpu_idle_percent = idle;
  snapshot.swap_used_bytes = swap;
  snapshot.storage_available_bytes = free_bytes;
  return snapshot;
}

// The fixed first sentences of every explanation, with the CPU average already rounded to a whole
// number.
std::string opening(const std::string& cpu, const std::string& contributor) {
  return "Across 3 short measurements, total CPU averaged " + cpu + "%. " + contributor +
         " was the largest CPU contributor. This does not establish that an app is stuck.";
}

TEST(RecoveryCheck, AveragesCpuAndPicksTheSuggestion) {
  struct Case {
    const char* what;
    float idle[3];
    uint64_t free_bytes;
    float cpu;
    const char* shown;
    const char* action;
  };
  for (const Case& c : {
           // CPU is 100 minus the mean idle: (90 + 80 + 70) / 3 = 80 idle, which gives 20 %. At 65
           // % or more the busy action is chosen, and exactly 65 with exactly 10 GiB free still
           // gets it. Under 10 GiB free while busy, the disk action is chosen instead. The shown
           // percent rounds a half to the even digit: 20.5 shows "20" and 21.5 shows "22".
           Case{"the worked example", {90, 80, 70}, 100 * kGiB, 20.0f, "20", kReviewAction},
           Case{"busy", {10, 20, 30}, 100 * kGiB, 80.0f, "80", kBusyAction},
           Case{"exactly 65 with exactly 10 GiB free",
                {35, 35, 35},
                10 * kGiB,
                65.0f,
                "65",
                kBusyAction},
           Case{"9.9 GiB free while busy",
                {5, 5, 5},
                10 * kGiB - 107'374'183,
                95.0f,
                "95",
                kDiskAction},
           Case{"a half rounds to even",
                {79.5f, 79.5f, 79.5f},
                100 * kGiB,
                20.5f,
                "20",
                kReviewAction},
           Case{"and up to even", {78.5f, 78.5f, 78.5f}, 100 * kGiB, 21.5f, "22", kReviewAction},
       }) {
    SCOPED_TRACE(c.what);
    // The first sample has 1 byte free, yet disk_free_bytes equals the third sample's value, so
    // only the last reading counts.
    const RecoveryCheck check = summarize_recovery(
        {sample(c.idle[0], 0, 1), sample(c.idle[1]), sample(c.idle[2], 0, c.free_bytes)});
    EXPECT_EQ(check.samples, 3u);
    EXPECT_EQ(check.cpu_percent, c.cpu);
    EXPECT_EQ(check.disk_free_bytes, c.free_bytes);
    EXPECT_EQ(check.contributor, "No clear CPU contributor");
    EXPECT_EQ(check.explanation, opening(c.shown, "No clear CPU contributor"));
    EXPECT_EQ(check.suggested_action, c.action);
  }
}

// swap_bytes is the third sample's value, and the change is third minus first; the middle sample's
// 7 is ignored. Growth above 100 MiB (104,857,600 bytes) adds the "grew" sentence. Exactly 100
// MiB, or a shrink that leaves swap in use, adds the "in use" sentence, and zero swap at the end
// adds nothing. The extreme cases show the change clamped to INT64_MIN and INT64_MAX.
TEST(RecoveryCheck, SwapSentences) {
  struct Case {
    uint64_t first;
    uint64_t third;
    int64_t change;
    const char* sentence;
  };
  for (const Case& c : {
           Case{0, 104'857'601, 104'857'601, kSwapGrew},
           Case{0, 104'857'600, 104'857'600, kSwapInUse},
           Case{2 * kGiB, kGiB, -static_cast<int64_t>(kGiB), kSwapInUse},
           Case{kGiB, 0, -static_cast<int64_t>(kGiB), ""},
           Case{0, 0, 0, ""},
           Case{UINT64_MAX, 0, INT64_MIN, ""},
           Case{0, UINT64_MAX, INT64_MAX, kSwapGrew},
       }) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.third));
    const RecoveryCheck check =
        summarize_recovery({sample(50, c.first), sample(50, 7), sample(50, c.third)});
    EXPECT_EQ(check.swap_bytes, c.third);
    EXPECT_EQ(check.swap_change_bytes, c.change);
    EXPECT_EQ(check.explanation, opening("50", "No clear CPU contributor") + c.sentence);
  }
}

// The contributor is the largest CPU sum over all samples: Xcode 25 + 29 + 40 = 94 beats Safari 30
// + 30 = 60. The memory sentence uses only the last sample. 2,684,354,560 bytes is 2.5 GiB, shown
// as "2.5 GB".
TEST(RecoveryCheck, ContributorAndMemorySentence) {
  auto app = [](const char* name, uint64_t memory, float cpu) {
    return ApplicationSnapshot{name, memory, cpu};
  };
  std::array<SystemSnapshot, 3> snapshots{sample(50), sample(50), sample(50)};
  // Safari leads in two samples, but Xcode's sum over the three is larger.
  snapshots[0].applications = {app("Safari", kGiB, 30), app("Xcode", kGiB, 25)};
  snapshots[1].applications = {app("Safari", kGiB, 30), app("Xcode", kGiB, 29)};
  snapshots[2].applications = {app("Xcode", 2'684'354'560, 40), app("Mail", kGiB, 5),
                               app("Notes", 2'684'354'560, 0)};
  snapshots[2].memory_used_bytes = 12 * kGiB;
  snapshots[2].collected_at = "Unix 1700000002";
  const RecoveryCheck check = summarize_recovery(snapshots);
  EXPECT_EQ(check.contributor, "Xcode");
  // Of two equal memory users the last in the list is named.
  EXPECT_EQ(check.explanation,
            opening("50", "Xcode") +
                " Notes currently uses the most measured application memory (2.5 GB).");
  // The JSON takes collectedAt and memoryUsedBytes from the last snapshot, and diskFreeBytes is
  // the default 100 GiB. Keys appear in this fixed order.
  EXPECT_EQ(to_json(check),
            R"({"collectedAt":"Unix 1700000002","samples":3,"cpuPercent":50,)"
            R"("memoryUsedBytes":12884901888,"swapBytes":0,"swapChangeBytes":0,)"
            R"("diskFreeBytes":107374182400,"contributor":"Xcode","explanation":")" +
                check.explanation + R"(","suggestedAction":")" + kReviewAction + R"("})");

  // One decimal, a half going to the even digit: 0.25 GiB is 0.2, 0.75 GiB is 0.8.
  // (Without Xcode's third sample, Safari's 60 leads Xcode's 54.)
  snapshots[2].applications = {app("Idle", kGiB / 4, 0)};
  // With no third Xcode sample, Safari's 60 leads Xcode's 25 + 29 = 54, and 0.25 GiB rounds to
  // "0.2".
  EXPECT_EQ(summarize_recovery(snapshots).explanation,
            opening("50", "Safari") +
                " Idle currently uses the most measured application memory (0.2 GB).");
  snapshots[2].applications = {app("Idle", 3 * kGiB / 4, 0)};
  EXPECT_NE(summarize_recovery(snapshots).explanation.find("(0.8 GB)."), std::string::npos);

  // A sum of zero still names an application.
  snapshots[0].applications = {};
  snapshots[1].applications = {};
  // Every CPU sum is 0 here, yet the one application present is still named rather than "No clear
  // CPU contributor".
  snapshots[2].applications = {app("Quiet", 5 * kMiB, 0)};
  EXPECT_EQ(summarize_recovery(snapshots).contributor, "Quiet");
}

// The fixture points ORVANE_TOOLS_DIR at recorded tools and PATH at a missing folder, so only the
// recorded tools can run.
class RecoveryCheckFromTools : public ::testing::Test {
 protected:
  // `top` counts its runs and fails from run `fail_from` on.
  void count_top_runs(int fail_from) {
    const std::string count = tools.path() + "/top-runs";
    // The shell script keeps a counter file beside the tools and increments it on each run. From
    // run fail_from on, it writes to stderr and exits 1; before that, it prints the recorded top
    // output.
    tools.replace("top", "n=0; [ -f '" + count + "' ] && read n < '" + count +
                             "'\nn=$((n+1)); echo $n > '" + count + "'\n[ $n -ge " +
                             std::to_string(fail_from) +
                             " ] && { echo broken >&2; exit 1; }\n/bin/cat '" +
                             ORVANE_FIXTURES_DIR + "/macos/top.txt'\n");
  }
  // Reads the counter the script writes; runs stays 0 if top never ran.
  int top_runs() {
    std::ifstream in(tools.path() + "/top-runs");
    int runs = 0;
    in >> runs;
    return runs;
  }

  testing::RecordedMacTools tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
  // Presumably set so the recorded user's applications are admitted; the next test's expected
  // contributor, Visual Studio Code, depends on it.
  ScopedEnv user{"USER", "alex"};
};

// Failing only from run 4 lets all three snapshots succeed, and the counter confirms top ran
// exactly three times. CPU is 100 − 84.61 = 15.39, and swap is 1030.75 MiB = 1,080,819,712 bytes.
// The 600 MiB of Visual Studio Code shows as 0.6 GB, and steady non-zero swap gives the "in use"
// sentence.
TEST_F(RecoveryCheckFromTools, ThreeRecordedSnapshots) {
  count_top_runs(4);
  const auto check_result = run_recovery_check();
  ASSERT_TRUE(check_result) << check_result.error();
  EXPECT_EQ(top_runs(), 3);
  const RecoveryCheck& c = check_result.value();
  EXPECT_TRUE(c.collected_at.starts_with("Unix ")) << c.collected_at;
  // Recorded Mac: 84.61 % idle in each sample; Visual Studio Code at 45 % and 600 MiB leads both
  // ways; 1030.75 MiB of swap that does not change; 139876543 KiB free.
  EXPECT_FLOAT_EQ(c.cpu_percent, 15.39f);
  EXPECT_EQ(c.swap_bytes, 1'080'819'712u);
  EXPECT_EQ(c.swap_change_bytes, 0);
  EXPECT_EQ(c.disk_free_bytes, 139'876'543ull * 1024);
  EXPECT_EQ(c.contributor, "Visual Studio Code");
  EXPECT_EQ(
      c.explanation,
      opening("15", "Visual Studio Code") +
          " Visual Studio Code currently uses the most measured application memory (0.6 GB)." +
          kSwapInUse);
  EXPECT_EQ(c.suggested_action, kReviewAction);
}

// The second top run fails, so the check returns top's status error without the script's stderr
// text and never starts a third run.
TEST_F(RecoveryCheckFromTools, ASecondSnapshotThatFailsEndsTheCheck) {
  count_top_runs(2);
  const auto check_result = run_recovery_check();
  ASSERT_FALSE(check_result);
  EXPECT_EQ(check_result.error(), "top returned a non-zero status.");
  EXPECT_EQ(top_runs(), 2);  // no third snapshot
}

}  // namespace
}  // namespace orvane
