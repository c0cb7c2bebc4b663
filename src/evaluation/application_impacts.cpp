/*
 * Turns each application in a snapshot into an ApplicationImpact with display text, a care
 * recommendation and, for the first application only, possibly a one-click action. traits_of
 * classifies an application once: heavy and noticeable thresholds on memory share and CPU, name
 * matches, browser membership and the window server. application_impacts then sends the first
 * entry to fill_first and every later one to fill_other, which write through set_care, set_action
 * and set_codex_care. Two further helpers phrase a browser restart explanation, including how long
 * the oldest browser process has been running.
 */
#include "evaluation/application_impacts.h"

#include "evaluation/domain_health.h"
#include "evaluation/text_format.h"
#include "platform/words.h"
#include "util/text.h"

namespace orvane {
namespace {

// Flags computed once per application so the fill functions branch on them instead of recomputing
// shares and name matches.
struct Traits {
  std::string display;
  bool heavy = false;
  bool noticeable = false;
  bool codex = false;
  bool chrome = false;
  bool browser_named = false;
  bool window_server = false;
};

Traits traits_of(const ApplicationSnapshot& application, const SystemSnapshot& snapshot) {
  const double share = share_of(application.memory_bytes, snapshot.memory_total_bytes);
  const float cpu = application.cpu_percent;
  // The codex and chrome checks run on this lowercased copy, so they ignore ASCII case.
  const std::string lower = to_lower_ascii(application.name);
  Traits traits;
  traits.display = display_name(application.name);
  // Heavy at 35% of total RAM or 55% CPU; noticeable at 15% or 20%. Every heavy application is
  // therefore also noticeable. For example, 6 GiB of 16 GiB is a 0.375 share, so it is heavy.
  // share_of gives 0 when the total is 0, leaving CPU to decide.
  traits.heavy = share >= 0.35 || cpu >= 55.0f;
  traits.noticeable = share >= 0.15 || cpu >= 20.0f;
  traits.codex = contains(lower, "codex");
  traits.chrome = contains(lower, "chrome");
  // browser_named needs an exact, case-sensitive match with a browser name from the snapshot's
  // browser health, unlike the case-insensitive codex and chrome checks.
  for (const BrowserSnapshot& browser : snapshot.browser_health.browsers) {
    if (browser.name == application.name) traits.browser_named = true;
  }
  // Compares the raw name, not the display name that display_name substitutes for it.
  traits.window_server = application.name == "WindowServer";
  return traits;
}

void set_care(ApplicationImpact& impact, std::string label, std::string detail,
              std::string improvement) {
  impact.care_label = std::move(label);
  impact.care_detail = std::move(detail);
  impact.care_estimated_improvement = std::move(improvement);
}

void set_action(ApplicationImpact& impact, std::string kind, std::string target,
                std::string label) {
  impact.action_kind = std::move(kind);
  impact.action_target = std::move(target);
  impact.action_label = std::move(label);
  // set_action is the only place here that sets show_opportunity. recovery_candidates offers the
  // first impact whose show_opportunity is set and whose action_kind is not "none".
  impact.show_opportunity = true;
}

// Codex running means the user is building something right now: never offer to interrupt it.
void set_codex_care(ApplicationImpact& impact) {
  set_care(impact, "No recommendation",
           "Codex is active work. Smallest action: keep it running and archive inactive "
           "conversations later if you need more breathing room. Expected interruption now: none.",
           "+0 minutes");
  // action_kind "none" keeps recovery_candidates from turning this impact into an action
  // candidate.
  impact.action_kind = "none";
  impact.protected_work = true;
}

// These are exact names. A heavy application with one of them gets a restart action in fill_first.
bool is_restartable_by_name(const std::string& name) {
  return name == "Safari" || name == "Finder" || name == "Firefox" || name == "Google Chrome" ||
         name == "Microsoft Edge";
}

void fill_first(ApplicationImpact& impact, const ApplicationSnapshot& application,
                const Traits& traits) {
  const std::string& n = traits.display;
  const platform::MachineWords words = platform::machine_words();
  impact.impact_label = n + " is shaping today's check-in.";
  const char* kNormalWhileActive =
      "This can be normal while it is active in your current workload.";
  // Branch order is priority. Codex work is protected even when it is heavy or listed as a
  // browser. A browser gets its action whatever its load. The Finder, window server and
  // restartable-name branches apply only when the application is heavy.
  if (traits.codex) {
    impact.detail = "This is expected while you are actively building software.";
    set_codex_care(impact);
  } else if (traits.browser_named && application.name == "Safari") {
    impact.detail = "Browser tabs and background work are grouped here.";
    set_care(impact, "Quit Safari at your next break",
             "Safari is holding browser work in memory. Smallest action: quit Safari at a natural "
             "break. Expected interruption: about 10 seconds.",
             "+35 minutes");
    set_action(impact, "quitApp", n, "Quit Safari");
  } else if (traits.browser_named) {
    impact.detail = "Browser tabs and background work are grouped here.";
    set_care(impact, "Restart " + n + " at your next break",
             n + " is carrying tab and renderer work. Smallest action: restart only the browser at "
                 "a natural break. Expected interruption: about 20 seconds.",
             "+35 minutes");
    set_action(impact, "restartApp", n, "Restart now");
  } else if (traits.heavy && application.name == "Finder") {
    // Only here is the file manager named, which may run a program to find its name.
    const std::string manager = platform::words().file_manager;
    impact.detail = kNormalWhileActive;
    set_care(impact, "Restart " + manager + " at your next break",
             platform::capitalized(manager) +
                 " can make window movement and file browsing feel heavier. Smallest action: "
                 "restart " +
                 manager + " only, not the " + words.computer +
                 ". Expected interruption: about 5 seconds.",
             "+5 minutes");
    // The target stays the literal process name "Finder" while the label uses the layout's word
    // for the file manager.
    set_action(impact, "restartFinder", "Finder", "Restart " + manager);
  } else if (traits.heavy && traits.window_server) {
    impact.detail = kNormalWhileActive;
    set_care(impact, "No direct action yet",
             "Desktop responsiveness is doing unusual work. Smallest action: close unused windows "
             "after this task. Restart the " +
                 words.computer + " only if smaller steps do not help.",
             "+10 minutes");
  } else if (traits.heavy && is_restartable_by_name(application.name)) {
    impact.detail = kNormalWhileActive;
    set_care(impact, "Restart " + n + " when finished",
             n + " is carrying noticeable work. Smallest action: restart only this app after the "
                 "current task. Expected interruption: about 20 seconds.",
             "+25 minutes");
    set_action(impact, "restartApp", n, "Restart now");
  } else if (traits.heavy) {
    impact.detail = kNormalWhileActive;
    set_care(impact, "Review " + n + " when this task is safe",
             n + " is using enough RAM or processor time to affect smoothness. Smallest action: "
                 "let it finish or close it manually when your work is safe.",
             "+10 minutes");
  } else {
    impact.detail = kNormalWhileActive;
    set_care(impact, "No action needed today",
             "This looks normal for what you are doing right now.", "+0 minutes");
  }
}

// fill_other never calls set_action, so later applications carry no one-click action.
void fill_other(ApplicationImpact& impact, const Traits& traits) {
  const std::string& n = traits.display;
  // The chrome flag takes the label ahead of noticeable. For the detail, the order is chrome,
  // browser_named, window_server, then noticeable.
  if (traits.chrome) {
    impact.impact_label = "Chrome is behaving normally for now.";
  } else if (traits.noticeable) {
    impact.impact_label = n + " is worth reviewing if things start to feel heavy.";
  } else {
    impact.impact_label = n + " looks steady.";
  }

  if (traits.chrome) {
    impact.detail = "If your " + platform::machine_words().computer +
                    " starts feeling sluggish, this is the first application worth reviewing.";
  } else if (traits.browser_named) {
    impact.detail = "Includes browser background work.";
  } else if (traits.window_server) {
    impact.detail = "Supports desktop responsiveness and window movement.";
  } else if (!traits.noticeable) {
    impact.detail = "Not standing out in the current check-in.";
  } else {
    impact.detail = "Doing noticeable work in this check-in.";
  }

  // Codex protection overrides the noticeable care text here too.
  if (traits.codex) {
    set_codex_care(impact);
  } else if (traits.noticeable) {
    set_care(impact, "Best reviewed at your next break",
             "Only needs care if your " + platform::machine_words().computer +
                 " starts to feel less responsive.",
             "+10 minutes");
  } else {
    set_care(impact, "No action needed today", "Not likely to interrupt your momentum.",
             "+0 minutes");
  }
}

}  // namespace

std::vector<ApplicationImpact> application_impacts(const SystemSnapshot& snapshot) {
  std::vector<ApplicationImpact> impacts;
  impacts.reserve(snapshot.applications.size());
  // An index is used because position 0, the snapshot's first application, is the only one routed
  // to fill_first.
  for (size_t i = 0; i < snapshot.applications.size(); ++i) {
    const ApplicationSnapshot& application = snapshot.applications[i];
    const Traits traits = traits_of(application, snapshot);
    ApplicationImpact impact;
    impact.name = traits.display;
    impact.memory_display = format_size(application.memory_bytes);
    impact.cpu_display = format_cpu(application.cpu_percent);
    if (i == 0) {
      fill_first(impact, application, traits);
    } else {
      fill_other(impact, traits);
    }
    impacts.push_back(std::move(impact));
  }
  return impacts;
}

// Uses whole days when the age is at least a day, else whole hours, else "less than an hour". For
// example, 93,600 s gives "1 day" with the remaining hours dropped, and 7,300 s gives "2 hours".
// Plurals start at 172,800 s and 7,200 s.
std::string browser_running_sentence(const BrowserSnapshot& browser) {
  if (!browser.oldest_process_seconds) return "";
  const uint64_t seconds = *browser.oldest_process_seconds;
  // within_day is only read when seconds < 86400, where it equals seconds.
  const uint64_t within_day = seconds % 86400;
  std::string running;
  if (seconds >= 86400) {
    running = std::to_string(seconds / 86400) + (seconds >= 172800 ? " days" : " day");
  } else if (within_day >= 3600) {
    running = std::to_string(within_day / 3600) + (within_day >= 7200 ? " hours" : " hour");
  } else {
    running = "less than an hour";
  }
  return " It has been running for " + running + ".";
}

std::string browser_recommendation_explanation(const BrowserSnapshot& browser) {
  const std::string& b = browser.name;
  // browser_running_sentence brings its own leading space or is empty, so the sentences join
  // cleanly either way.
  return b + " is carrying a lot of today's browser work." + browser_running_sentence(browser) +
         " Smallest action: restart only " + b +
         " at a natural break. Expected interruption: about 20 seconds. Expected benefit: likely "
         "smoother browsing and app switching.";
}

}  // namespace orvane
