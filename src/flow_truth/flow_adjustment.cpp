/*
 * Overrides a finished report when the CPU is busy in one non-browser application or in the window
 * server. apply picks the heaviest candidate application; if it or the desktop reaches the
 * threshold, cap lowers the score and focus time. One of two text writers then rewrites the
 * headline, the recommendation and the matching top-application entry. The desktop texts are used
 * only when there is no candidate application at all.
 */
#include "flow_truth/flow_adjustment.h"

#include "evaluation/domain_health.h"
#include "evaluation/focus_prediction.h"
#include "platform/words.h"
#include "util/text.h"

namespace orvane::flow_truth {
namespace {

constexpr float kBusyCpuPercent = 35.0f;

// Exact name match against the browser list, scanned once per application.
bool is_browser(const SystemSnapshot& snapshot, const std::string& name) {
  for (const BrowserSnapshot& browser : snapshot.browser_health.browsers) {
    if (browser.name == name) return true;
  }
  return false;
}

// The application weighing most on the processor and memory together: CPU percent plus four
// points per GiB. Browsers are judged elsewhere and the program never blames itself.
const ApplicationSnapshot* heaviest_candidate(const SystemSnapshot& snapshot) {
  const ApplicationSnapshot* heaviest = nullptr;
  float heaviest_weight = 0.0f;
  for (const ApplicationSnapshot& application : snapshot.applications) {
    if (is_browser(snapshot, application.name)) continue;
    if (contains(to_lower_ascii(application.name), "orvane")) continue;
    // Example: 20% CPU with 2 GiB weighs 20 + 8 = 28, while 30% CPU with 0.5 GiB weighs 32 and
    // wins.
    const float weight = application.cpu_percent +
                         static_cast<float>(application.memory_bytes) / 1073741824.0f * 4.0f;
    // With >= the later of two equal weights wins. The null check admits a first application even
    // at weight 0.
    if (heaviest == nullptr || weight >= heaviest_weight) {
      heaviest = &application;
      heaviest_weight = weight;
    }
  }
  return heaviest;
}

void cap(TodayOrvane& report) {
  // This only lowers the score. A score of 40 stays 40 with its state; 58 becomes 57 and
  // attention.
  if (report.system_score > 57) {
    report.system_score = 57;
    report.health_state = HealthState::attention;
  }
  // 53 or more becomes 52. sync_focus_contracts is called after both caps, even when neither
  // changed anything.
  if (report.focus_prediction.remaining_minutes >= 53)
    report.focus_prediction.remaining_minutes = 52;
  sync_focus_contracts(report);
}

// Clears the offered action and sets the gain text to zero, so the rewritten entry promises no
// improvement.
void strip_action(ApplicationImpact& impact) {
  impact.care_estimated_improvement = "+0 minutes";
  impact.action_kind = "none";
  impact.action_target.clear();
  impact.action_label.clear();
  impact.show_opportunity = false;
}

void apply_desktop_texts(TodayOrvane& report) {
  report.application_health.headline = "Desktop responsiveness is working hard.";
  report.application_health.detail =
      "Window movement and app opening can feel slower while desktop CPU is high.";
  report.primary_recommendation = "Let the desktop settle before opening another heavy app.";
  report.primary_explanation =
      "Desktop responsiveness is under enough CPU pressure to explain sluggishness.";
  report.estimated_additional_work_label = "+0 minutes";
  for (ApplicationImpact& impact : report.top_applications) {
    // Only the first entry with this exact name is rewritten. If there is none, only the
    // report-level texts change.
    if (impact.name != "Desktop responsiveness") continue;
    const platform::MachineWords words = platform::machine_words();
    impact.care_label = "Review desktop responsiveness";
    impact.care_detail = "Desktop responsiveness can spike while " + words.system +
                         " is drawing windows, switching apps, or opening something heavy. Keep "
                         "working for now and restart the " +
                         words.computer + " later only if it stays heavy.";
    strip_action(impact);
    impact.protected_work = false;
    break;
  }
}

void apply_application_texts(TodayOrvane& report, const ApplicationSnapshot& application) {
  // Entries are matched by display name, not by process name, so d must equal the name the entry
  // was built with.
  const std::string d = display_name(application.name);
  // Case-insensitive substring match. Such an application gets texts and a flag that mark it as
  // protected work.
  const bool codex = contains(to_lower_ascii(application.name), "codex");
  report.application_health.headline = d + " is using active CPU.";
  report.application_health.detail =
      codex ? "Codex is actively working. Opening Chrome can feel slow until this settles."
            : d + " is doing enough work to affect smooth app switching.";
  report.primary_recommendation = codex ? "Let Codex finish before heavier apps."
                                        : "Review " + d + " before opening another heavy app.";
  report.primary_explanation =
      "Application CPU is high enough to explain the sluggishness you felt.";
  report.estimated_additional_work_label = "+0 minutes";
  for (ApplicationImpact& impact : report.top_applications) {
    if (impact.name != d) continue;
    impact.care_label =
        codex ? "Let Codex finish before heavier apps" : "Let " + d + " settle before heavier apps";
    impact.care_detail =
        codex ? "Codex is protected active work. Keep going, then reassess once this task is "
                "finished."
              : d + " is using enough processor time to make app switching feel slower. Orvane "
                    "does not have a safe one-click action for it yet.";
    strip_action(impact);
    impact.protected_work = codex;
    break;
  }
}

}  // namespace

void apply(const SystemSnapshot& snapshot, TodayOrvane& report) {
  const ApplicationSnapshot* heaviest = heaviest_candidate(snapshot);
  // A missing window server snapshot counts as not busy.
  const bool desktop_busy =
      snapshot.window_server && snapshot.window_server->cpu_percent >= kBusyCpuPercent;
  if (heaviest == nullptr) {
    // There is no candidate and the desktop is calm, so the report is left untouched.
    if (!desktop_busy) return;
    cap(report);
    apply_desktop_texts(report);
    return;
  }
  // A busy desktop with a quiet heaviest application still blames that application, not the
  // desktop.
  if (heaviest->cpu_percent >= kBusyCpuPercent || desktop_busy) {
    cap(report);
    apply_application_texts(report, *heaviest);
  }
}

}  // namespace orvane::flow_truth
