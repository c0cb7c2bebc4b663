/*
 * Checks primary_recommendation, which picks one title, gain label and explanation from a system
 * snapshot and a set of domain scores. Each row starts from a calm snapshot, optionally adds a
 * running browser and one named application, and turns a compact Scores row into DomainScores. A
 * system score above 57 means no action. Otherwise the rows show the lowest-scoring applicable
 * rule winning, with ties going to the earlier rule. The explanation tests cover each rule's fixed
 * text and the browser text from browser_recommendation_explanation.
 */
#include "evaluation/primary_recommendation.h"

#include <gtest/gtest.h>

#include "evaluation/application_impacts.h"
#include "evaluation_fixtures.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;

// Scores in the column order of the tables below. The single storage_and_disk value stands for
// both storage fields of DomainScores.
struct Scores {
  uint8_t system, browser, renderer, processor, memory, applications, disk, storage_and_disk,
      window_server;
};

// Copies each score across, writing storage_and_disk into both storage_and_disk and storage, so a
// row can never give those two different values.
DomainScores to_domain_scores(const Scores& s) {
  DomainScores scores;
  scores.system = s.system;
  scores.browser = s.browser;
  scores.renderer = s.renderer;
  scores.processor = s.processor;
  scores.memory = s.memory;
  scores.applications = s.applications;
  scores.disk = s.disk;
  scores.storage_and_disk = s.storage_and_disk;
  scores.storage = s.storage_and_disk;
  scores.window_server = s.window_server;
  return scores;
}

TEST(PrimaryRecommendation, RulesInOrderWithTiesToTheEarlierRule) {
  // Each row gives its reason, the scores, whether a browser runs, the single application's name,
  // and the title and gain label expected.
  struct Row {
    const char* why;
    Scores scores;
    bool browser_running;
    const char* first_app;  // null: no applications
    const char* title;
    const char* gain;
  };
  //                         sys br  ren pro mem app dsk s&d ws
  const Row rows[] = {
      {"score above 57 ends it",
       {58, 30, 30, 30, 30, 30, 38, 38, 38},
       true,
       "Slack",
       "No action needed right now.",
       "+0 minutes"},
      {"browser tie with all",
       {57, 55, 96, 55, 55, 55, 96, 96, 96},
       true,
       "Slack",
       "Restart Google Chrome at your next natural break.",
       "+35 minutes"},
      {"renderer drives pressure",
       {50, 96, 42, 55, 55, 55, 96, 96, 96},
       true,
       "Slack",
       "Restart Google Chrome at your next natural break.",
       "+35 minutes"},
      {"no browser skips rule 1",
       {50, 30, 96, 55, 55, 55, 96, 96, 96},
       false,
       "Slack",
       "Let Slack settle before opening another heavy app.",
       "+0 minutes"},
      {"applications tie memory",
       {50, 96, 96, 70, 55, 55, 96, 96, 96},
       true,
       "Firefox",
       "Restart Firefox when you are finished with it.",
       "+25 minutes"},
      {"codex of any case",
       {50, 96, 96, 70, 70, 38, 96, 96, 96},
       true,
       "my CODEX helper",
       "Keep Codex running while this task is active.",
       "+0 minutes"},
      {"window server as app",
       {50, 96, 96, 70, 70, 38, 96, 96, 96},
       true,
       "WindowServer",
       "Let the desktop settle before opening more heavy apps.",
       "+10 minutes"},
      {"no applications skip rule 2",
       {50, 96, 96, 70, 70, 38, 96, 96, 96},
       false,
       nullptr,
       "Free memory at your next natural break.",
       "+20 minutes"},
      {"memory with pressure 70",
       {50, 70, 96, 84, 42, 96, 96, 96, 96},
       true,
       "Slack",
       "Free memory at your next natural break.",
       "+20 minutes"},
      {"memory with pressure 55",
       {50, 55, 96, 84, 42, 96, 96, 96, 96},
       true,
       "Slack",
       "Restart Google Chrome when your current thought is safe.",
       "+35 minutes"},
      {"memory ties processor",
       {50, 96, 96, 55, 55, 96, 96, 96, 96},
       false,
       "Slack",
       "Free memory at your next natural break.",
       "+20 minutes"},
      {"memory above storage",
       {50, 96, 96, 96, 55, 96, 38, 38, 96},
       false,
       "Slack",
       "Let disk activity finish before changing apps.",
       "+10 minutes"},
      {"processor",
       {50, 96, 96, 34, 55, 96, 96, 96, 96},
       false,
       "Slack",
       "Let the busy app settle before opening more work.",
       "+15 minutes"},
      {"processor ties storage",
       {50, 96, 96, 55, 70, 96, 96, 55, 96},
       false,
       "Slack",
       "Let the busy app settle before opening more work.",
       "+15 minutes"},
      {"disk",
       {50, 96, 96, 96, 96, 96, 55, 55, 96},
       false,
       nullptr,
       "Let disk activity finish before changing apps.",
       "+10 minutes"},
      {"desktop strictly below browser",
       {50, 96, 96, 96, 96, 96, 96, 88, 82},
       false,
       nullptr,
       "Finish this task, then tidy windows before restarting the Mac.",
       "+20 minutes"},
      {"desktop equal to browser",
       {50, 82, 96, 96, 96, 96, 96, 88, 82},
       false,
       nullptr,
       "Review storage when you have a quiet moment.",
       "+15 minutes"},
      {"desktop above storage",
       {50, 96, 96, 96, 96, 96, 96, 72, 82},
       false,
       nullptr,
       "Review storage when you have a quiet moment.",
       "+15 minutes"},
  };
  // What the rows show. System 58 ends at no action, while 57 still goes on to the rules. The
  // renderer alone can make the browser rule win (42 below 55). A missing browser or missing
  // applications skips those rules. An application name containing the row's word in any letter
  // case, or naming the desktop process, changes the applications title. Within the memory rule, a
  // browser score of 55 turns the title into a browser restart, while 70 does not. The desktop
  // rule needs window_server strictly below the browser score: at 82 against 82, storage wins
  // though its 88 is higher.
  for (const Row& row : rows) {
    // A fresh calm snapshot per row keeps one row's browser or application out of the next.
    SystemSnapshot snapshot = calm_snapshot();
    if (row.browser_running) {
      testing::add_browser(snapshot, testing::browser("Google Chrome", 6 * kGiB));
    }
    if (row.first_app) snapshot.applications.push_back(testing::application(row.first_app, 40));
    const PrimaryRecommendation recommendation =
        primary_recommendation(snapshot, to_domain_scores(row.scores));
    EXPECT_EQ(recommendation.title, row.title) << row.why;
    EXPECT_EQ(recommendation.gain_label, row.gain) << row.why;
  }
}

TEST(PrimaryRecommendation, Explanations) {
  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot,
                       testing::browser("Microsoft Edge", 6 * kGiB, 40.0f, 40, uint64_t{7200}));
  // The browser score of 42 is the lowest, so the browser rule wins and its text comes from the
  // first browser's entry.
  const Scores browser_weakest{50, 42, 96, 70, 70, 70, 96, 96, 96};
  const PrimaryRecommendation restart =
      primary_recommendation(snapshot, to_domain_scores(browser_weakest));
  EXPECT_EQ(restart.explanation,
            browser_recommendation_explanation(snapshot.browser_health.browsers[0]));

  // The system score of 96 is above 57, so the fixed no-action explanation is used.
  const PrimaryRecommendation calm = primary_recommendation(
      calm_snapshot(), to_domain_scores({96, 96, 96, 96, 96, 96, 96, 96, 96}));
  EXPECT_EQ(calm.explanation,
            "Nothing is close enough to reserve to interrupt your work. Smallest action: keep "
            "working. Expected interruption: none. Expected benefit: protect momentum.");

  // With a browser score of 55, the memory rule's text names the running browser.
  const PrimaryRecommendation memory =
      primary_recommendation(snapshot, to_domain_scores({50, 55, 96, 84, 42, 96, 96, 96, 96}));
  EXPECT_EQ(memory.explanation,
            "Microsoft Edge is the quickest safe way to free a meaningful amount of RAM. Smallest "
            "action: restart the browser only, not Codex or the Mac. Expected interruption: about "
            "20 seconds. Expected benefit: a smoother next block.");

  SystemSnapshot busy = calm_snapshot();
  busy.applications.push_back(testing::application("Figma", 70));
  const PrimaryRecommendation settle =
      primary_recommendation(busy, to_domain_scores({50, 96, 96, 70, 70, 55, 96, 96, 96}));
  EXPECT_EQ(settle.explanation,
            "Figma is using enough processor or memory to explain sluggishness. Smallest action: "
            "wait for it to finish active work before adding more load. Expected interruption: "
            "none right now. Expected benefit: avoids interrupting work that may still be saving "
            "or processing.");
}

// The explanation of every rule that does not name a browser, each on the shape that selects it.
TEST(PrimaryRecommendation, RuleExplanations) {
  struct Row {
    Scores scores;
    const char* first_app;  // null: no applications
    const char* explanation;
  };
  //                         sys br  ren pro mem app dsk s&d ws
  const Row rows[] = {
      {{50, 96, 96, 70, 70, 38, 96, 96, 96},
       "Codex",
       "Codex is doing your current work. Smallest action: finish the thought first, then review "
       "inactive chats or windows. Expected interruption now: none. Expected benefit: avoid "
       "losing flow."},
      {{50, 96, 96, 70, 70, 38, 96, 96, 96},
       "WindowServer",
       "Desktop responsiveness is doing unusual work. Smallest action: pause window switching and "
       "close unused windows after the current task. Expected interruption: under 1 minute. "
       "Expected benefit: smoother app switching without restarting the Mac."},
      {{50, 96, 96, 70, 70, 38, 96, 96, 96},
       "Finder",
       "Finder is using enough processor or memory to affect smoothness. Smallest action: restart "
       "only this app at a natural break. Expected interruption: about 20 seconds. Expected "
       "benefit: the next work block should feel lighter."},
      {{50, 96, 96, 70, 42, 96, 96, 96, 96},
       nullptr,
       "RAM and swap are close to reserve. Smallest action: close the heaviest safe app after "
       "this thought. Expected interruption: 30 seconds to 2 minutes. Expected benefit: more room "
       "for app switching."},
      {{50, 96, 96, 34, 55, 96, 96, 96, 96},
       nullptr,
       "Processor reserve is low. Smallest action: pause new heavy apps until the current spike "
       "drops. Expected interruption: none. Expected benefit: fewer slow launches and less "
       "beachball risk."},
      {{50, 96, 96, 96, 96, 96, 55, 55, 96},
       nullptr,
       "The disk is busy right now. Smallest action: wait briefly rather than interrupting a "
       "write, sync, or indexing task. Expected interruption: under 1 minute. Expected benefit: "
       "smoother app launches after the disk settles."},
      {{50, 96, 96, 96, 96, 96, 96, 88, 82},
       nullptr,
       "Desktop pressure can make the whole Mac feel heavy. Smallest action: close unused windows "
       "first and restart only if the Mac still feels stuck. Expected interruption: 1 to 5 "
       "minutes. Expected benefit: smoother desktop movement."},
      {{50, 96, 96, 96, 96, 96, 96, 72, 96},
       nullptr,
       "Storage does not need to interrupt this second. Smallest action: use a quiet moment to "
       "clear safe temporary files or old downloads. Expected interruption: a few minutes. "
       "Expected benefit: protects caches, updates, and app reliability."},
  };
  // No browser is added here, so the browser rule never applies. For the three rows with
  // applications score 38, only the application's name chooses between the texts.
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    if (row.first_app) snapshot.applications.push_back(testing::application(row.first_app, 40));
    EXPECT_EQ(primary_recommendation(snapshot, to_domain_scores(row.scores)).explanation,
              row.explanation)
        << (row.first_app ? row.first_app : "no application");
  }
}

}  // namespace
}  // namespace orvane
