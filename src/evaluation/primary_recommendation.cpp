/*
 * Picks the one recommendation the report leads with: a title, an explanation and a label of the
 * minutes gained. Above a system score of 57 it advises no action. Otherwise it compares the
 * domain scores through a fixed series of rules and returns the first that matches.
 * application_rule covers the case where one application is the weakest domain.
 */
#include "evaluation/primary_recommendation.h"

#include "evaluation/application_impacts.h"
#include "platform/words.h"
#include "util/text.h"

namespace orvane {
namespace {

// Checks a case-insensitive substring first, then the window server, then five exact application
// names that get a restart suggestion. Any other application gets advice to wait, with no gain.
PrimaryRecommendation application_rule(const std::string& app) {
  if (contains(to_lower_ascii(app), "codex")) {
    return {"Keep Codex running while this task is active.",
            "Codex is doing your current work. Smallest action: finish the thought first, then "
            "review inactive chats or windows. Expected interruption now: none. Expected benefit: "
            "avoid losing flow.",
            "+0 minutes"};
  }
  // Exact, case-sensitive match.
  if (app == "WindowServer") {
    return {"Let the desktop settle before opening more heavy apps.",
            "Desktop responsiveness is doing unusual work. Smallest action: pause window "
            "switching and close unused windows after the current task. Expected interruption: "
            "under 1 minute. Expected benefit: smoother app switching without restarting the " +
                platform::machine_words().computer + ".",
            "+10 minutes"};
  }
  // Only these exact names get the restart advice; any other spelling falls through to the waiting
  // advice.
  if (app == "Safari" || app == "Finder" || app == "Firefox" || app == "Google Chrome" ||
      app == "Microsoft Edge") {
    return {"Restart " + app + " when you are finished with it.",
            app +
                " is using enough processor or memory to affect smoothness. Smallest action: "
                "restart only this app at a natural break. Expected interruption: about 20 "
                "seconds. Expected benefit: the next work block should feel lighter.",
            "+25 minutes"};
  }
  return {"Let " + app + " settle before opening another heavy app.",
          app +
              " is using enough processor or memory to explain sluggishness. Smallest action: "
              "wait for it to finish active work before adding more load. Expected "
              "interruption: none right now. Expected benefit: avoids interrupting work that may "
              "still be saving or processing.",
          "+0 minutes"};
}

}  // namespace

PrimaryRecommendation primary_recommendation(const SystemSnapshot& snapshot,
                                             const DomainScores& scores) {
  // A system score of 58 returns here; 57 and below go on to look for a weak domain.
  if (scores.system > 57) {
    return {"No action needed right now.",
            "Nothing is close enough to reserve to interrupt your work. Smallest action: keep "
            "working. Expected interruption: none. Expected benefit: protect momentum.",
            "+0 minutes"};
  }

  const uint8_t bp = scores.browser_pressure();
  const uint8_t p = scores.processor;  // the processor alone, not the desktop
  const uint8_t m = scores.memory;
  const uint8_t s = scores.storage_and_disk;
  const uint8_t a = scores.applications;
  const uint8_t d = scores.disk;
  const uint8_t w = scores.window_server;
  const BrowserSnapshot* browser = chosen_browser(snapshot);

  // Rules in order; a tie goes to the earlier rule.
  // Rule 1: the browser is the weakest of browser, processor, memory and applications.
  if (browser != nullptr && bp <= p && bp <= m && bp <= a) {
    return {"Restart " + browser->name + " at your next natural break.",
            browser_recommendation_explanation(*browser), "+35 minutes"};
  }
  // Rule 2: one application is the weakest.
  if (!snapshot.applications.empty() && a <= m && a <= p) {
    return application_rule(snapshot.applications.front().name);
  }
  // Rule 3: memory; a restartable browser is the quickest way to free it.
  if (m <= p && m <= s) {
    // Uses the same bp-below-70 threshold as the memory signal's action flag in the focus
    // prediction.
    if (browser != nullptr && bp < 70) {
      const std::string& b = browser->name;
      return {"Restart " + b + " when your current thought is safe.",
              b +
                  " is the quickest safe way to free a meaningful amount of RAM. Smallest action: "
                  "restart the browser only, not Codex or the " +
                  platform::machine_words().computer +
                  ". Expected interruption: about 20 seconds. Expected benefit: a smoother next "
                  "block.",
              "+35 minutes"};
    }
    return {"Free memory at your next natural break.",
            "RAM and swap are close to reserve. Smallest action: close the heaviest safe app after "
            "this thought. Expected interruption: 30 seconds to 2 minutes. Expected benefit: more "
            "room for app switching.",
            "+20 minutes"};
  }
  // Rule 4: processor.
  if (p <= s && p <= d) {
    return {"Let the busy app settle before opening more work.",
            "Processor reserve is low. Smallest action: pause new heavy apps until the current "
            "spike drops. Expected interruption: none. Expected benefit: fewer slow launches and "
            "less beachball risk.",
            "+15 minutes"};
  }
  // Rule 5: disk activity.
  if (d <= s) {
    return {"Let disk activity finish before changing apps.",
            "The disk is busy right now. Smallest action: wait briefly rather than interrupting a "
            "write, sync, or indexing task. Expected interruption: under 1 minute. Expected "
            "benefit: smoother app launches after the disk settles.",
            "+10 minutes"};
  }
  // Rule 6: the desktop, only when it is strictly worse than the browser.
  if (w <= s && w < scores.browser && w <= m) {
    const std::string& computer = platform::machine_words().computer;
    return {"Finish this task, then tidy windows before restarting the " + computer + ".",
            "Desktop pressure can make the whole " + computer +
                " feel heavy. Smallest action: close unused windows first and restart only if "
                "the " +
                computer +
                " still feels stuck. Expected interruption: 1 to 5 minutes. Expected benefit: "
                "smoother desktop movement.",
            "+20 minutes"};
  }
  // Rule 7: storage.
  return {"Review storage when you have a quiet moment.",
          "Storage does not need to interrupt this second. Smallest action: use a quiet moment to "
          "clear safe temporary files or old downloads. Expected interruption: a few minutes. "
          "Expected benefit: protects caches, updates, and app reliability.",
          "+15 minutes"};
}

}  // namespace orvane
