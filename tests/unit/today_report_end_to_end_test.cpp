// The whole Today pipeline on recorded macOS tool output: fixture tools → snapshot → evaluation →
// flow adjustment → JSON. Every figure below was worked out by hand from the fixture files; the
// comments show the arithmetic so that a changed rule shows up as a changed line here.

#include <gtest/gtest.h>

#include <string>

#include "models/today_orvane_json.h"
#include "test_support.h"
#include "today/read_today_orvane.h"

namespace orvane {
namespace {

using testing::ScopedEnv;

class TodayReportEndToEnd : public ::testing::Test {
 protected:
  // The JSON of one report, with its sampling time (which varies run to run) replaced by
  // "Unix T" after checking that both places that carry it agree.
  std::string report_json() {
    const Result<TodayOrvane> report = read_today_orvane();
    if (!report) {
      ADD_FAILURE() << report.error();
      return "";
    }
    const std::string& collected_at = report->collected_at;
    EXPECT_TRUE(collected_at.starts_with("Unix ")) << collected_at;
    EXPECT_EQ(collected_at.find_first_not_of("0123456789", 5), std::string::npos) << collected_at;
    EXPECT_EQ(report->focus_prediction.last_updated, collected_at);
    std::string json = to_json(*report);
    const std::string quoted = "\"" + collected_at + "\"";
    for (size_t at = json.find(quoted); at != std::string::npos; at = json.find(quoted, at)) {
      json.replace(at, quoted.size(), "\"Unix T\"");
    }
    return json;
  }

  // A second Mac: every tool answers from tests/fixtures/strained_mac/ except total memory.
  void use_strained_mac() {
    const std::string strained = std::string(ORVANE_FIXTURES_DIR) + "/strained_mac/";
    const std::string memsize = std::string(ORVANE_FIXTURES_DIR) + "/macos/sysctl_memsize.txt";
    for (const char* tool : {"top", "vm_stat", "df", "iostat", "ps"}) {
      tools.replace(tool, "/bin/cat '" + strained + tool + ".txt'\n");
    }
    tools.replace("sysctl", "if [ \"$1\" = -n ]; then /bin/cat '" + memsize + "'; else /bin/cat '" +
                                strained + "sysctl_swapusage.txt'; fi\n");
  }

  testing::RecordedMacTools tools;
  ScopedEnv tools_dir{"ORVANE_TOOLS_DIR", tools.path().c_str()};
  ScopedEnv path{"PATH", (tools.path() + "/no-such-folder").c_str()};
  ScopedEnv user{"USER", "alex"};
};

// A second or later application that does not stand out.
std::string steady_impact(const std::string& name, const std::string& memory,
                          const std::string& cpu) {
  return R"({"name":")" + name + R"(","memoryDisplay":")" + memory + R"(","cpuDisplay":")" + cpu +
         R"(","impactLabel":")" + name +
         R"( looks steady.","detail":"Not standing out in the current check-in.",)"
         R"("careLabel":"No action needed today","careDetail":"Not likely to interrupt your )"
         R"(momentum.","careEstimatedImprovement":"+0 minutes","actionKind":"none",)"
         R"("actionTarget":"","actionLabel":"","showOpportunity":false,"protectedWork":false})";
}

TEST_F(TodayReportEndToEnd, RecordedMac) {
  // Snapshot (tests/fixtures/macos): 16 GiB; available (12345 + 334455 + 5566) pages × 16384 =
  // 5773164544 B (5.38 GiB, share 0.336); used 11406704640 B (10.62 GiB, 66.4 %); swap 1 GiB of
  // 2 GiB (share 0.0629); compressor 1838825472 B (share 0.107). Disk 0.05 MB/s; volume 2345678.
  // CPU 5.12 + 10.25 = 15.37 used, 84.61 idle. alex's applications by CPU: Visual Studio Code
  // 45 % (600 MiB, share 0.0366), Slack 2 % (150 MiB), Big Editor 0.3 % (120 MiB), Finder 0.1 %
  // (160 MiB); Tiny (10 MiB, 0 %) is below 0.5 % of memory and 1 % CPU. Google Chrome: 1000 MiB
  // (share 0.061), 19.5 % CPU, 3 processes, 2 renderers (largest 500 MiB, share 0.0305), oldest
  // 3 days; Safari 270 MiB with 1 renderer. Renderers 980 MiB in all (share 0.0598). Window
  // server 256 MiB (share 0.0156), 4.5 % CPU.
  //
  // Scores: processor 96 (idle ≥ 55, used ≤ 45); memory 70 (swap share ≥ 0.05); storage 96
  // (139876543 / 482797652 = 0.29 free); disk 96; applications 70 (Code at 45 % ≥ 35); browser
  // 96; renderer 96; window server 96.
  // System: 0.28×70 + 0.22×96 + 0.18×96 + 0.12×70 + 0.08×96 + 0.06×96 + 0.04×96 + 0.02×96 = 85.6
  // → 86, healthy, "No action needed right now." — until the flow adjustment: Code weighs
  // 45 + 600/1024 × 4 = 47.3, the heaviest candidate, at 45 % ≥ 35, so the score is capped to
  // 57 (attention) and the texts name it.
  //
  // Focus: risks memory 0.3 (swap adds only (0.0629 − 0.05) / 0.45 = 0.029), applications 0.3,
  // five at 1 − 0.96 (0.04000002 in 32-bit arithmetic). Weighted 0.25×0.3 + 0.15×0.3 + 0.6×0.04
  // = 0.144; no bonus, interaction or spread term (0.26 < 0.35), so P = 0.144 and
  // R = round(0.856^2.2 × 420) = round(298.3) = 298, no cap; the flow adjustment lowers it to
  // 52 ("52m", yellow). Impact minutes: memory round(0.931^2.2 × 420) − 298 = 359 − 298 = 61;
  // applications 334 − 298 = 36; browser and processor round(0.864^2.2 × 420) = 304 → 6;
  // desktop 301 → 3; disk 300 → 2; storage 300 → 2. The stable sort keeps memory before
  // applications; of the two 0.3 risks the later, applications, is the primary reducer.
  // Confidence: lowest of the nine scores 70, spread 26 (+0.02), U = 0.02:
  // 0.7 × 0.18 + 0.54 + 0.98 × 0.2 = 0.862 → capped at 0.85.
  //
  // Candidates: no impact offers an action, browser pressure 96 ≥ 70, storage 96 ≥ 58: only the
  // guidance candidate, carrying the explanation and gain as evaluated (before the adjustment).
  const std::string memory_detail =
      "5.4 GB remains. Heavy apps are using RAM, but you can keep going for now.";
  const std::string memory_signal = "10.6 GB of 16.0 GB used - 1.0 GB of 2.0 GB swap";
  const std::string storage_detail = "There is enough free disk space for normal work.";
  const std::string contributor_applications =
      R"({"domain":"applications","label":"Applications","state":"green","risk":0.3,)"
      R"("impactMinutes":36,"reason":"Visual Studio Code is carrying noticeable work, but it can )"
      R"(wait.","supportingMetrics":[{"label":"Current signal","value":"600 MB of 16.0 GB used - )"
      R"(45% CPU"},{"label":"Relative load","value":"4%"}],"protectedWork":false,)"
      R"("actionAvailable":false})";

  const std::string expected =
      R"({"collectedAt":"Unix T","platform":"macOS","systemScore":57,"healthState":"attention",)"
      R"("primaryExplanation":"Application CPU is high enough to explain the sluggishness you )"
      R"(felt.","primaryRecommendation":"Review Visual Studio Code before opening another heavy )"
      R"(app.","estimatedAdditionalWorkLabel":"+0 minutes","flowRemainingLabel":"52m",)"
      R"("flowRemainingMinutes":52,)"
      // Memory 70: carrying weight; 5773164544 B = 5.4 GB, 10.6 of 16.0 GB, 66.4 % → 66%.
      R"("memoryHealth":{"label":"OK","headline":"Working memory is carrying weight.","detail":")" +
      memory_detail +
      R"(","value":"10.6 GB of 16.0 GB RAM used, 5.4 GB available, 1.0 GB of 2.0 GB swap",)"
      R"("metricLabel":")" +
      memory_signal +
      R"(","metricPercent":"66%"},)"
      // 321456780 KiB = 306.57 GiB of 460.43 GiB (66.6 % → 67%), 133.40 GiB free.
      R"("storageHealth":{"label":"OK","headline":"Disk space has room.","detail":")" +
      storage_detail +
      R"(","value":"306.6 GB of 460.4 GB used on your Mac, 133.4 GB free, <1 MB/s disk )"
      R"(activity","metricLabel":"306.6 GB used of 460.4 GB - <1 MB/s","metricPercent":"67%"},)"
      // Processor 96 with the window server at 96; 15.37 → 15%, 84.61 → 85%.
      R"("processorHealth":{"label":"OK","headline":"Processor has room.","detail":"No )"
      R"(application is currently slowing the computer.","value":"15% processor used, 85% )"
      R"(reserve","metricLabel":"15% used - 85% reserve","metricPercent":"15%"},)"
      // Chrome named busiest (2 renderers against 1); 1048576000 B is just under 1 GiB: 1000 MB;
      // 19.5 % → 20%; share 6.1 % → 6%.
      R"("browserHealth":{"label":"OK","headline":"Google Chrome looks steady.","detail":)"
      R"("Browser load is not standing out in this check-in.","value":"Google Chrome: 1000 MB )"
      R"(RAM, 20% CPU, 3 processes, 2 renderers","metricLabel":"1000 MB of 16.0 GB used - 20% )"
      R"(CPU - 2 renderers","metricPercent":"6%"},)"
      // Applications 70, rewritten by the adjustment; share 3.7 % → 4%.
      R"("applicationHealth":{"label":"OK","headline":"Visual Studio Code is using active CPU.",)"
      R"("detail":"Visual Studio Code is doing enough work to affect smooth app switching.",)"
      R"("value":"Visual Studio Code using 600 MB RAM and 45% CPU","metricLabel":"600 MB of )"
      R"(16.0 GB used - 45% CPU","metricPercent":"4%"},)"
      // Code is not heavy (45 < 55, share < 0.35): "No action needed today", then the
      // adjustment's care texts; the others are below 20 % CPU and 15 % of memory.
      R"("topApplications":[{"name":"Visual Studio Code","memoryDisplay":"600 MB",)"
      R"("cpuDisplay":"45%","impactLabel":"Visual Studio Code is shaping today's check-in.",)"
      R"("detail":"This can be normal while it is active in your current workload.",)"
      R"("careLabel":"Let Visual Studio Code settle before heavier apps","careDetail":"Visual )"
      R"(Studio Code is using enough processor time to make app switching feel slower. Orvane )"
      R"(does not have a safe one-click action for it yet.","careEstimatedImprovement":"+0 )"
      R"(minutes","actionKind":"none","actionTarget":"","actionLabel":"","showOpportunity":false,)"
      R"("protectedWork":false},)" +
      steady_impact("Slack", "150 MB", "2.0%") + "," +
      steady_impact("Big Editor", "120 MB", "<1%") + "," +
      steady_impact("Finder", "160 MB", "<1%") +
      R"(],"focusPrediction":{"remainingMinutes":52,"state":"yellow","confidence":0.85,)"
      R"("primaryReducer":)" +
      contributor_applications +
      R"(,"contributors":[{"domain":"memory","label":"Memory","state":"green","risk":0.3,)"
      R"("impactMinutes":61,"reason":")" +
      memory_detail + R"(","supportingMetrics":[{"label":"Current signal","value":")" +
      memory_signal +
      R"("},{"label":"Relative load","value":"66%"}],"protectedWork":false,)"
      R"("actionAvailable":false},)" +
      contributor_applications +
      R"(,{"domain":"browser","label":"Browser","state":"green","risk":0.04000002,)"
      R"("impactMinutes":6,"reason":"Browser load is not standing out in this check-in.",)"
      R"("supportingMetrics":[{"label":"Current signal","value":"1000 MB of 16.0 GB used - 20% )"
      R"(CPU - 2 renderers"},{"label":"Relative load","value":"6%"}],"protectedWork":false,)"
      R"("actionAvailable":false},)"
      R"({"domain":"processor","label":"Processor","state":"green","risk":0.04000002,)"
      R"("impactMinutes":6,"reason":"No application is currently slowing the computer.",)"
      R"("supportingMetrics":[{"label":"Current signal","value":"15% used - 85% reserve"},)"
      R"({"label":"Relative load","value":"15%"}],"protectedWork":false,)"
      R"("actionAvailable":false},)"
      R"({"domain":"desktop","label":"WindowServer activity","state":"green",)"
      R"("risk":0.04000002,"impactMinutes":3,"reason":"Desktop responsiveness is using 256 MB )"
      R"(memory and 4.5% CPU.","supportingMetrics":[{"label":"Memory","value":"256 MB"},)"
      R"({"label":"CPU","value":"4.5%"}],"protectedWork":false,"actionAvailable":false},)"
      R"({"domain":"disk","label":"Disk activity","state":"green","risk":0.04000002,)"
      R"("impactMinutes":2,"reason":")" +
      storage_detail +
      R"(","supportingMetrics":[{"label":"Disk activity","value":"<1 MB/s"}],)"
      R"("protectedWork":false,"actionAvailable":false},)"
      R"({"domain":"storage","label":"Storage","state":"green","risk":0.04000002,)"
      R"("impactMinutes":2,"reason":")" +
      storage_detail +
      R"(","supportingMetrics":[{"label":"Current signal","value":"306.6 GB used of 460.4 GB - )"
      R"(<1 MB/s"},{"label":"Relative load","value":"67%"}],"protectedWork":false,)"
      R"("actionAvailable":false}],)"
      R"("lastUpdated":"Unix T","staleness":{"status":"fresh","ageSeconds":0},)"
      R"("menuBarState":{"state":"yellow","heartColor":"yellow","minutesLabel":"52m",)"
      R"("showsMinutes":true,"criticalOrvane":false}},)"
      R"("recoveryCandidates":[{"domain":"system","actionKind":"wait","target":"",)"
      R"("expectedGainMinutes":0,"estimatedInterruptionSeconds":0,"confidence":0.5,)"
      R"("safetyLevel":"safe","requiresConfirmation":false,"canAutomate":false,)"
      R"("sessionPreservationRisk":"none","reason":"Nothing is close enough to reserve to )"
      R"(interrupt your work. Smallest action: keep working. Expected interruption: none. )"
      R"(Expected benefit: protect momentum.","trustNotes":"Guidance-only candidate preserves )"
      R"(flow when no safe one-click action is appropriate."}]})";
  EXPECT_EQ(report_json(), expected);
}

TEST_F(TodayReportEndToEnd, StrainedMacStaysCriticalWhileTheDesktopIsBusy) {
  use_strained_mac();
  // Snapshot (tests/fixtures/strained_mac): CPU 61.25 + 30.75 = 92 used, 8 idle. Available
  // (4000 + 18000 + 1000) × 16384 = 376832000 B (359.4 MiB, share 0.0219); used 16803037184 B
  // (15.65 GiB, 97.8 %); swap 9 GiB of 10 GiB (share 0.5625). df with six fields: 470000000
  // used and 14000000 free of 488245288 KiB (free share 0.0287), volume /System/Volumes/Data;
  // disk 131.25 MB/s. Applications by CPU: Finder 10 % with 6 GiB (share 0.375), Codex 5 %
  // (500 MiB), Slack 2 % (150 MiB). Google Chrome: 409600 + 5242880 + 1048576 + 524288 KiB =
  // 6.89 GiB (share 0.431), 40 % CPU, 4 processes, 3 renderers of 6.5 GiB (share 0.406), the
  // largest 5 GiB (share 0.3125), oldest 1-02:00:00 = 93600 s. Window server 1 GiB (share
  // 0.0625) at 40 % CPU.
  //
  // Scores: processor 34 (used > 90); memory 30 (available < 0.03); storage 55 (free ≥ 0.02);
  // disk 55 (120 ≤ 131.25 < 250); applications 55 (Finder's share ≥ 0.35); browser 30 (largest
  // renderer ≥ 0.30); renderer 55 (share ≥ 0.34); window server 55 (CPU ≥ 35).
  // System: 0.28×30 + 0.22×34 + 0.18×30 + 0.12×55 + 0.08×55 + 0.06×55 + 0.04×55 + 0.02×55 =
  // 38.88 → 39, critical.
  //
  // Recommendation: browser pressure min(30, 55) = 30 ≤ processor 34, memory 30, applications
  // 55 and Chrome runs: restart Chrome, "+35 minutes", running for 1 day. The flow adjustment
  // then finds Finder the heaviest candidate (10 + 6 × 4 = 34 < 35) while the desktop is busy
  // (40 ≥ 35): the texts name Finder, the score of 39 stays critical, and Finder's restart is
  // taken off its impact but stays among the candidates.
  //
  // Focus: memory risk 1 (swap (0.5625 − 0.05) / 0.45 > 1), browser 1 (largest renderer
  // (0.3125 − 0.08) / 0.22 > 1), processor 0.9 ((92 − 65) / 30), the other four 0.45. Weighted
  // 0.25 + 0.2 + 0.18 + 0.35 × 0.45 = 0.7875. Bonuses 0.03 (swap) + 0.04 (Chrome up 26 h at
  // 40 % CPU) + 0.02 (idle < 20) − 0.02 (Codex is protected work) + 0.02 (desktop < 70) + 0.03
  // (disk < 70) = 0.12, plus 0.05 (seven risks ≥ 0.45) and 0.03 (memory and browser both
  // ≤ 55) → clamped to 0.16. Interaction 0.05 (three risks ≥ 0.58); spread 1 − 0.45 = 0.55
  // (+0.04). P = min(1, 1.0375) = 1, R = 0 → 8 minutes, under the caps of 14 (memory 30,
  // browser 30): "8m", red, critical in the menu bar. Impact minutes round((1 − Q)^2.2 × 420)
  // with Q = 1 − risk × weight: memory 0.25^2.2 × 420 = 19.9 → 20; browser 0.2 → 12.2 → 12;
  // processor 0.18 → 9.7 → 10; applications 0.0675 → 1.1 → 1; the rest round to 0. Of the two
  // risks of 1 the later, browser, is the primary reducer. Confidence: lowest score 30, spread
  // 25 (+0.02), U = 0.16 + 0.05 + 0.04 + 0.02 = 0.27: 0.3 × 0.18 + 0.54 + 0.73 × 0.2 = 0.74.
  //
  // Candidates and values (confidence × gain − seconds ÷ 30 − safety penalty): guidance
  // 0.5 × 35 = 17.5; Chrome 0.58 × 35 − 20/30 − 4 = 15.63; storage 0.45 × 15 − 6 = 0.75;
  // Finder 0.55 × 5 − 5/30 − 4 = −1.42.
  const std::string chrome_explanation =
      "Google Chrome is carrying a lot of today's browser work. It has been running for 1 day. "
      "Smallest action: restart only Google Chrome at a natural break. Expected interruption: "
      "about 20 seconds. Expected benefit: likely smoother browsing and app switching.";
  const std::string memory_detail =
      "Only 359 MB remains. Memory is tight enough to interrupt flow soon.";
  const std::string memory_signal = "15.6 GB of 16.0 GB used - 9.0 GB of 10.0 GB swap";
  const std::string storage_detail =
      "Heavy reads or writes can make apps feel slower for a short time.";
  const std::string browser_detail =
      "Google Chrome is one of the likely reasons the Mac may feel slower.";
  const std::string browser_signal = "6.9 GB of 16.0 GB used - 40% CPU - 3 renderers";
  const std::string contributor_browser =
      R"({"domain":"browser","label":"Browser","state":"orange","risk":1,"impactMinutes":12,)"
      R"("reason":")" +
      browser_detail + R"(","supportingMetrics":[{"label":"Current signal","value":")" +
      browser_signal +
      R"("},{"label":"Relative load","value":"43%"}],"protectedWork":false,)"
      R"("actionAvailable":true})";

  const std::string expected =
      R"({"collectedAt":"Unix T","platform":"macOS","systemScore":39,"healthState":"critical",)"
      R"("primaryExplanation":"Application CPU is high enough to explain the sluggishness you )"
      R"(felt.","primaryRecommendation":"Review Finder before opening another heavy app.",)"
      R"("estimatedAdditionalWorkLabel":"+0 minutes","flowRemainingLabel":"8m",)"
      R"("flowRemainingMinutes":8,)"
      // 359.375 MiB → 359 MB; 15.65 GiB → 15.6 GB; 97.8 % → 98%.
      R"("memoryHealth":{"label":"Care","headline":"Memory is on reserve.","detail":")" +
      memory_detail +
      R"(","value":"15.6 GB of 16.0 GB RAM used, 359 MB available, 9.0 GB of 10.0 GB swap",)"
      R"("metricLabel":")" +
      memory_signal +
      R"(","metricPercent":"98%"},)"
      // Storage and disk 55; 448.23 of 465.63 GiB (96.3 %), 13.35 GiB free, 131.25 → 131 MB/s.
      R"("storageHealth":{"label":"Later","headline":"Disk is busy right now.","detail":")" +
      storage_detail +
      R"(","value":"448.2 GB of 465.6 GB used on /System/Volumes/Data, 13.4 GB free, 131 MB/s )"
      R"(disk activity","metricLabel":"448.2 GB used of 465.6 GB - 131 MB/s",)"
      R"("metricPercent":"96%"},)"
      // min(34, 55) = 34; Finder is below 35 % CPU and idle is below 20.
      R"("processorHealth":{"label":"Care","headline":"Processor reserve is getting low.",)"
      R"("detail":"The Mac has less spare processor room, so opening heavy apps may feel )"
      R"(slower.","value":"92% processor used, 8.0% reserve","metricLabel":"92% used - 8.0% )"
      R"(reserve","metricPercent":"92%"},)"
      R"("browserHealth":{"label":"Care","headline":"Google Chrome is likely affecting )"
      R"(smoothness.","detail":")" +
      browser_detail +
      R"(","value":"Google Chrome: 6.9 GB RAM, 40% CPU, 4 processes, 3 )"
      R"(renderers","metricLabel":")" +
      browser_signal +
      R"(","metricPercent":"43%"},)"
      // Applications 55 ("Later"), texts rewritten for Finder; share 37.5 % → 38%.
      R"("applicationHealth":{"label":"Later","headline":"Finder is using active CPU.",)"
      R"("detail":"Finder is doing enough work to affect smooth app switching.","value":"Finder )"
      R"(using 6.0 GB RAM and 10% CPU","metricLabel":"6.0 GB of 16.0 GB used - 10% CPU",)"
      R"("metricPercent":"38%"},)"
      R"("topApplications":[{"name":"Finder","memoryDisplay":"6.0 GB","cpuDisplay":"10%",)"
      R"("impactLabel":"Finder is shaping today's check-in.","detail":"This can be normal while )"
      R"(it is active in your current workload.","careLabel":"Let Finder settle before heavier )"
      R"(apps","careDetail":"Finder is using enough processor time to make app switching feel )"
      R"(slower. Orvane does not have a safe one-click action for it yet.",)"
      R"("careEstimatedImprovement":"+0 minutes","actionKind":"none","actionTarget":"",)"
      R"("actionLabel":"","showOpportunity":false,"protectedWork":false},)"
      // Codex at 5 % is steady but always protected.
      R"({"name":"Codex","memoryDisplay":"500 MB","cpuDisplay":"5.0%","impactLabel":"Codex )"
      R"(looks steady.","detail":"Not standing out in the current check-in.","careLabel":"No )"
      R"(recommendation","careDetail":"Codex is active work. Smallest action: keep it running )"
      R"(and archive inactive conversations later if you need more breathing room. Expected )"
      R"(interruption now: none.","careEstimatedImprovement":"+0 minutes","actionKind":"none",)"
      R"("actionTarget":"","actionLabel":"","showOpportunity":false,"protectedWork":true},)" +
      steady_impact("Slack", "150 MB", "2.0%") +
      R"(],"focusPrediction":{"remainingMinutes":8,"state":"red","confidence":0.74,)"
      R"("primaryReducer":)" +
      contributor_browser +
      R"(,"contributors":[{"domain":"memory","label":"Memory","state":"orange","risk":1,)"
      R"("impactMinutes":20,"reason":")" +
      memory_detail + R"(","supportingMetrics":[{"label":"Current signal","value":")" +
      memory_signal +
      R"("},{"label":"Relative load","value":"98%"}],"protectedWork":true,)"
      R"("actionAvailable":false},)" +
      contributor_browser +
      R"(,{"domain":"processor","label":"Processor","state":"orange","risk":0.9,)"
      R"("impactMinutes":10,"reason":"The Mac has less spare processor room, so opening heavy )"
      R"(apps may feel slower.","supportingMetrics":[{"label":"Current signal","value":"92% used )"
      R"(- 8.0% reserve"},{"label":"Relative load","value":"92%"}],"protectedWork":true,)"
      R"("actionAvailable":false},)"
      // The contributors keep the applications text from before the adjustment.
      R"({"domain":"applications","label":"Applications","state":"yellow","risk":0.45,)"
      R"("impactMinutes":1,"reason":"Finder is the main app to care about if your Mac feels )"
      R"(heavy.","supportingMetrics":[{"label":"Current signal","value":"6.0 GB of 16.0 GB used )"
      R"(- 10% CPU"},{"label":"Relative load","value":"38%"}],"protectedWork":true,)"
      R"("actionAvailable":false},)"
      R"({"domain":"desktop","label":"WindowServer activity","state":"yellow","risk":0.45,)"
      R"("impactMinutes":0,"reason":"Desktop responsiveness is using 1.0 GB memory and 40% )"
      R"(CPU.","supportingMetrics":[{"label":"Memory","value":"1.0 GB"},{"label":"CPU",)"
      R"("value":"40%"}],"protectedWork":false,"actionAvailable":false},)"
      R"({"domain":"disk","label":"Disk activity","state":"yellow","risk":0.45,)"
      R"("impactMinutes":0,"reason":")" +
      storage_detail +
      R"(","supportingMetrics":[{"label":"Disk activity","value":"131 MB/s"}],)"
      R"("protectedWork":false,"actionAvailable":false},)"
      R"({"domain":"storage","label":"Storage","state":"yellow","risk":0.45,"impactMinutes":0,)"
      R"("reason":")" +
      storage_detail +
      R"(","supportingMetrics":[{"label":"Current signal","value":"448.2 GB used of 465.6 GB - )"
      R"(131 MB/s"},{"label":"Relative load","value":"96%"}],"protectedWork":false,)"
      R"("actionAvailable":true}],)"
      R"("lastUpdated":"Unix T","staleness":{"status":"fresh","ageSeconds":0},)"
      R"("menuBarState":{"state":"red","heartColor":"red","minutesLabel":"8m",)"
      R"("showsMinutes":true,"criticalOrvane":true}},)"
      R"("recoveryCandidates":[{"domain":"system","actionKind":"wait","target":"",)"
      R"("expectedGainMinutes":35,"estimatedInterruptionSeconds":0,"confidence":0.5,)"
      R"("safetyLevel":"safe","requiresConfirmation":false,"canAutomate":false,)"
      R"("sessionPreservationRisk":"none","reason":")" +
      chrome_explanation +
      R"(","trustNotes":"Guidance-only candidate preserves flow when no safe one-click action )"
      R"(is appropriate."},)"
      R"({"domain":"browser","actionKind":"restartApp","target":"Google Chrome",)"
      R"("expectedGainMinutes":35,"estimatedInterruptionSeconds":20,"confidence":0.58,)"
      R"("safetyLevel":"caution","requiresConfirmation":true,"canAutomate":true,)"
      R"("sessionPreservationRisk":"medium","reason":")" +
      chrome_explanation +
      R"(","trustNotes":"Browser session restoration is likely but not guaranteed; confirmation )"
      R"(remains required."},)"
      R"({"domain":"storage","actionKind":"openStorageSettings","target":"Storage Settings",)"
      R"("expectedGainMinutes":15,"estimatedInterruptionSeconds":180,"confidence":0.45,)"
      R"("safetyLevel":"safe","requiresConfirmation":false,"canAutomate":true,)"
      R"("sessionPreservationRisk":"none","reason":")" +
      storage_detail +
      R"(","trustNotes":"Opening Settings is non-destructive; cleanup remains a user )"
      R"(decision."},)"
      R"({"domain":"applications","actionKind":"restartFinder","target":"Finder",)"
      R"("expectedGainMinutes":5,"estimatedInterruptionSeconds":5,"confidence":0.55,)"
      R"("safetyLevel":"caution","requiresConfirmation":true,"canAutomate":true,)"
      R"("sessionPreservationRisk":"medium","reason":"Finder can make window movement and file )"
      R"(browsing feel heavier. Smallest action: restart Finder only, not the Mac. Expected )"
      R"(interruption: about 5 seconds.","trustNotes":"Only known safe application actions are )"
      R"(exposed; protected active work stays blocked."}]})";
  EXPECT_EQ(report_json(), expected);
}

}  // namespace
}  // namespace orvane
