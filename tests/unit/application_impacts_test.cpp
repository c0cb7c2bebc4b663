/*
 * Checks application_impacts, which turns each application in a snapshot into one
 * ApplicationImpact, kept in snapshot order, and the helpers that word browser advice. Each test
 * starts from calm_snapshot, adds applications and, where a row names one, a running browser, then
 * compares labels, texts and action fields. Only the first application can carry an action such as
 * quit or restart; later ones get verdicts with action_kind "none". The layout test checks that
 * Finder's wording follows the file manager's name while the action itself stays restartFinder.
 */
#include "evaluation/application_impacts.h"

#include <gtest/gtest.h>

#include "evaluation_fixtures.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;
using testing::kMiB;

// Each row is the only, and so the first, application. Heaviness comes from processor time or
// memory share. A running browser entry turns the row into browser advice: quit for Safari,
// restart for the others. WindowServer and Codex never get an action.
TEST(ApplicationImpacts, FirstApplicationCareRules) {
  struct Row {
    const char* name;
    float cpu;
    uint64_t memory;      // of 16 GiB
    const char* browser;  // a running browser of this name, or null
    const char* care_label;
    const char* improvement;
    const char* action_kind;
    const char* action_target;
    const char* action_label;
    const char* detail;
  };
  const char* kNormal = "This can be normal while it is active in your current workload.";
  const Row rows[] = {
      {"Slack", 60, 200 * kMiB, nullptr, "Review Slack when this task is safe", "+10 minutes",
       "none", "", "", kNormal},
      {"Slack", 10, 6 * kGiB, nullptr, "Review Slack when this task is safe", "+10 minutes", "none",
       "", "", kNormal},  // share 0.375 is heavy too
      {"Firefox", 60, 200 * kMiB, nullptr, "Restart Firefox when finished", "+25 minutes",
       "restartApp", "Firefox", "Restart now", kNormal},
      {"Finder", 10, 819 * kMiB, nullptr, "No action needed today", "+0 minutes", "none", "", "",
       kNormal},
      {"Finder", 55, 200 * kMiB, nullptr, "Restart Finder at your next break", "+5 minutes",
       "restartFinder", "Finder", "Restart Finder", kNormal},
      {"WindowServer", 70, 200 * kMiB, nullptr, "No direct action yet", "+10 minutes", "none", "",
       "", kNormal},
      {"Safari", 5, 200 * kMiB, "Safari", "Quit Safari at your next break", "+35 minutes",
       "quitApp", "Safari", "Quit Safari", "Browser tabs and background work are grouped here."},
      {"Google Chrome", 5, 200 * kMiB, "Google Chrome", "Restart Google Chrome at your next break",
       "+35 minutes", "restartApp", "Google Chrome", "Restart now",
       "Browser tabs and background work are grouped here."},
      // Without a running browser of that name, Safari is judged as an application.
      {"Safari", 5, 200 * kMiB, nullptr, "No action needed today", "+0 minutes", "none", "", "",
       kNormal},
      {"Codex", 90, 8 * kGiB, nullptr, "No recommendation", "+0 minutes", "none", "", "",
       "This is expected while you are actively building software."},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.applications.push_back(testing::application(row.name, row.cpu, row.memory));
    // The browser entry is separate from the application entry. Its presence alone switches the
    // verdict, as the second Safari row shows.
    if (row.browser) testing::add_browser(snapshot, testing::browser(row.browser, kGiB));
    const std::vector<ApplicationImpact> impacts = application_impacts(snapshot);
    ASSERT_EQ(impacts.size(), 1u);
    const ApplicationImpact& impact = impacts[0];
    SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.cpu));
    EXPECT_EQ(impact.care_label, row.care_label);
    EXPECT_EQ(impact.care_estimated_improvement, row.improvement);
    EXPECT_EQ(impact.action_kind, row.action_kind);
    EXPECT_EQ(impact.action_target, row.action_target);
    EXPECT_EQ(impact.action_label, row.action_label);
    // An opportunity is shown exactly when an action exists, and only Codex is marked as protected
    // work in this table.
    EXPECT_EQ(impact.show_opportunity, std::string(row.action_kind) != "none");
    EXPECT_EQ(impact.protected_work, std::string(row.name) == "Codex");
    EXPECT_EQ(impact.detail, row.detail);
  }
}

// WindowServer is presented as "Desktop responsiveness". 3 GiB / 2 is displayed as "1.5 GB", and
// 70 is displayed as "70%", whereas 9 is displayed as "9.0%" further down.
TEST(ApplicationImpacts, FirstApplicationTexts) {
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications.push_back(testing::application("WindowServer", 70, 3 * kGiB / 2));
  ApplicationImpact impact = application_impacts(snapshot)[0];
  EXPECT_EQ(impact.name, "Desktop responsiveness");
  EXPECT_EQ(impact.memory_display, "1.5 GB");
  EXPECT_EQ(impact.cpu_display, "70%");
  EXPECT_EQ(impact.impact_label, "Desktop responsiveness is shaping today's check-in.");
  EXPECT_EQ(impact.care_detail,
            "Desktop responsiveness is doing unusual work. Smallest action: close unused windows "
            "after this task. Restart the Mac only if smaller steps do not help.");

  // The applications list is replaced, so Firefox becomes the first application; its care text
  // promises a restart of only that app.
  snapshot.applications = {testing::application("Firefox", 60)};
  EXPECT_EQ(application_impacts(snapshot)[0].care_detail,
            "Firefox is carrying noticeable work. Smallest action: restart only this app after "
            "the current task. Expected interruption: about 20 seconds.");

  // Codex at only 3% still gets the protected-work text and is told to keep running.
  snapshot.applications = {testing::application("Codex", 3)};
  EXPECT_EQ(application_impacts(snapshot)[0].care_detail,
            "Codex is active work. Smallest action: keep it running and archive inactive "
            "conversations later if you need more breathing room. Expected interruption now: "
            "none.");
}

// Terminal at 90% takes first place, so the row's application is second and gets only a verdict.
// Even Firefox at 90% with a running browser gets action_kind "none". Codex stays "No
// recommendation" and protected at any processor load.
TEST(ApplicationImpacts, LaterApplicationsGetVerdictsButNeverActions) {
  struct Row {
    const char* name;
    float cpu;
    const char* browser;
    const char* impact_label;
    const char* detail;
    const char* care_label;
    const char* improvement;
    bool protected_work;
  };
  const Row rows[] = {
      {"Notes", 2, nullptr, "Notes looks steady.", "Not standing out in the current check-in.",
       "No action needed today", "+0 minutes", false},
      {"Slack", 20, nullptr, "Slack is worth reviewing if things start to feel heavy.",
       "Doing noticeable work in this check-in.", "Best reviewed at your next break", "+10 minutes",
       false},
      {"Chrome Remote Desktop", 1, nullptr, "Chrome is behaving normally for now.",
       "If your Mac starts feeling sluggish, this is the first application worth reviewing.",
       "No action needed today", "+0 minutes", false},
      {"Codex", 2, nullptr, "Codex looks steady.", "Not standing out in the current check-in.",
       "No recommendation", "+0 minutes", true},
      {"Codex", 40, nullptr, "Codex is worth reviewing if things start to feel heavy.",
       "Doing noticeable work in this check-in.", "No recommendation", "+0 minutes", true},
      {"WindowServer", 2, nullptr, "Desktop responsiveness looks steady.",
       "Supports desktop responsiveness and window movement.", "No action needed today",
       "+0 minutes", false},
      {"Firefox", 90, "Firefox", "Firefox is worth reviewing if things start to feel heavy.",
       "Includes browser background work.", "Best reviewed at your next break", "+10 minutes",
       false},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.applications = {testing::application("Terminal", 90),
                             testing::application(row.name, row.cpu)};
    if (row.browser) testing::add_browser(snapshot, testing::browser(row.browser, kGiB));
    // Index 1 is the row's application, because Terminal is listed first.
    const ApplicationImpact impact = application_impacts(snapshot)[1];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(impact.impact_label, row.impact_label);
    EXPECT_EQ(impact.detail, row.detail);
    EXPECT_EQ(impact.care_label, row.care_label);
    EXPECT_EQ(impact.care_estimated_improvement, row.improvement);
    EXPECT_EQ(impact.protected_work, row.protected_work);
    EXPECT_EQ(impact.action_kind, "none");
    EXPECT_FALSE(impact.show_opportunity);
    EXPECT_EQ(impact.action_target, "");
  }
}

// Every care text names the smallest action; these are the ones the tables above leave out.
TEST(ApplicationImpacts, CareDetails) {
  struct Row {
    const char* name;
    float cpu;
    const char* browser;  // a running browser of this name, or null
    size_t position;      // 0: the busiest application; 1: behind Terminal
    const char* care_detail;
  };
  const Row rows[] = {
      {"Safari", 5, "Safari", 0,
       "Safari is holding browser work in memory. Smallest action: quit Safari at a natural "
       "break. Expected interruption: about 10 seconds."},
      {"Google Chrome", 5, "Google Chrome", 0,
       "Google Chrome is carrying tab and renderer work. Smallest action: restart only the "
       "browser at a natural break. Expected interruption: about 20 seconds."},
      {"Slack", 60, nullptr, 0,
       "Slack is using enough RAM or processor time to affect smoothness. Smallest action: let "
       "it finish or close it manually when your work is safe."},
      {"Slack", 10, nullptr, 0, "This looks normal for what you are doing right now."},
      {"Slack", 20, nullptr, 1, "Only needs care if your Mac starts to feel less responsive."},
      {"Slack", 2, nullptr, 1, "Not likely to interrupt your momentum."},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    // Position follows list order, so Terminal goes in ahead of the row's application only for
    // position 1.
    if (row.position == 1) snapshot.applications.push_back(testing::application("Terminal", 90));
    snapshot.applications.push_back(testing::application(row.name, row.cpu));
    if (row.browser) testing::add_browser(snapshot, testing::browser(row.browser, kGiB));
    // position selects which impact to compare: the busiest application's, or the one behind
    // Terminal.
    EXPECT_EQ(application_impacts(snapshot)[row.position].care_detail, row.care_detail)
        << row.name << " at " << row.cpu;
  }
}

// No applications give no impacts. Notes, given no memory, shows the default "200 MB", and Slack's
// 9 is displayed with one decimal as "9.0%".
TEST(ApplicationImpacts, OnePerApplicationInOrder) {
  SystemSnapshot snapshot = calm_snapshot();
  EXPECT_TRUE(application_impacts(snapshot).empty());
  snapshot.applications = {testing::application("Cursor", 50), testing::application("Slack", 9),
                           testing::application("Notes", 1)};
  const auto impacts = application_impacts(snapshot);
  ASSERT_EQ(impacts.size(), 3u);
  EXPECT_EQ(impacts[0].name, "Cursor");
  EXPECT_EQ(impacts[1].name, "Slack");
  EXPECT_EQ(impacts[2].name, "Notes");
  EXPECT_EQ(impacts[1].cpu_display, "9.0%");
  EXPECT_EQ(impacts[2].memory_display, "200 MB");
}

// Running time is floored to whole hours below a day and to whole days from 86400 s on. For
// example, 93600 s is 26 hours and reads "1 day", and 86399 s reads "23 hours". An absent time
// gives an empty string. Every sentence begins with a space so it can follow another sentence
// directly.
TEST(BrowserAdvice, RunningTimeWords) {
  struct Row {
    std::optional<uint64_t> seconds;
    const char* sentence;
  };
  const Row rows[] = {
      {std::nullopt, ""},
      {0, " It has been running for less than an hour."},
      {3599, " It has been running for less than an hour."},
      {3600, " It has been running for 1 hour."},
      {7199, " It has been running for 1 hour."},
      {7200, " It has been running for 2 hours."},
      {86399, " It has been running for 23 hours."},
      {86400, " It has been running for 1 day."},
      {93600, " It has been running for 1 day."},  // 26 hours
      {172799, " It has been running for 1 day."},
      {172800, " It has been running for 2 days."},
      {864000, " It has been running for 10 days."},
  };
  for (const Row& row : rows) {
    BrowserSnapshot b = testing::browser("Safari", kGiB, 5.0f, 4, row.seconds);
    EXPECT_EQ(browser_running_sentence(b), row.sentence)
        << (row.seconds ? std::to_string(*row.seconds) : "absent");
  }
}

// The running sentence is inserted after the first sentence. Without a running time nothing is
// inserted, and the rest of the text is unchanged.
TEST(BrowserAdvice, ExplanationWrapsTheRunningSentence) {
  EXPECT_EQ(browser_recommendation_explanation(
                testing::browser("Google Chrome", kGiB, 5.0f, 4, uint64_t{93600})),
            "Google Chrome is carrying a lot of today's browser work. It has been running for 1 "
            "day. Smallest action: restart only Google Chrome at a natural break. Expected "
            "interruption: about 20 seconds. Expected benefit: likely smoother browsing and app "
            "switching.");
  EXPECT_EQ(browser_recommendation_explanation(testing::browser("Firefox", kGiB)),
            "Firefox is carrying a lot of today's browser work. Smallest action: restart only "
            "Firefox at a natural break. Expected interruption: about 20 seconds. Expected "
            "benefit: likely smoother browsing and app switching.");
}

// Under the Linux layout the care texts use the layout's file manager name, with a capital letter
// at the start of a sentence. The action label follows that name too, while the action kind and
// target stay "restartFinder" and "Finder".
TEST(ApplicationImpacts, UnderTheLinuxLayoutFinderCareNamesTheFileManager) {
  testing::ScopedLayout linux_layout(platform::Layout::kLinux, "the file manager");
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications.push_back(testing::application("Finder", 55, 200 * kMiB));
  const std::vector<ApplicationImpact> impacts = application_impacts(snapshot);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(impacts[0].care_label, "Restart the file manager at your next break");
  EXPECT_EQ(impacts[0].care_detail,
            "The file manager can make window movement and file browsing feel heavier. Smallest "
            "action: restart the file manager only, not the computer. Expected interruption: "
            "about 5 seconds.");
  // The action stays the same action on every layout.
  EXPECT_EQ(impacts[0].action_kind, "restartFinder");
  EXPECT_EQ(impacts[0].action_target, "Finder");
  EXPECT_EQ(impacts[0].action_label, "Restart the file manager");
}

}  // namespace
}  // namespace orvane
