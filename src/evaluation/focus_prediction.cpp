/*
 * Estimates how many minutes of focused work remain. focus_signals turns the snapshot, scores and
 * records into seven signals, each with a risk, weight, bonus and optional minute cap.
 * focus_pressure folds the signals into one pressure value. predict_focus maps that pressure to
 * minutes along a falling curve, applies the caps of limiting signals, and ranks the contributors
 * by risk. The state, menu-bar, label and primary-reducer helpers depend only on the minutes or
 * the contributors, so sync_focus_contracts can recompute them whenever the minutes change.
 */
#include "evaluation/focus_prediction.h"

#include <algorithm>
#include <cmath>

#include "evaluation/text_format.h"

namespace orvane {
namespace {

// One domain's input to the prediction. risk is 0…1 and is weighted into the pressure, while bonus
// is added unweighted. cap_minutes only counts when limiting is set.
struct FocusSignal {
  std::string label;
  FocusDomain domain = FocusDomain::system;
  uint8_t score = 0;
  float risk = 0.0f;
  float weight = 0.0f;
  float bonus = 0.0f;  // may be negative
  bool limiting = false;
  uint32_t cap_minutes = 60;
  bool protected_work = false;
  bool action_available = false;
  std::string reason;
  std::vector<SupportingMetric> metrics;
};

// Limits to 0…1; NaN counts as no risk.
float clamp01(float value) {
  // For example, -0.2 gives 0 and 1.4 gives 1.
  return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Score 100 gives risk 0 and score 30 gives 0.7; scores above 100 clamp to 0.
float base_risk(uint8_t score) {
  return clamp01(1.0f - static_cast<float>(score) / 100.0f);
}

// Pattern risks are worked out in double precision and only then narrowed.
float extra_risk(double value) {
  return static_cast<float>(value > 0.0 ? std::min(value, 1.0) : 0.0);
}

// Empty record texts are skipped, so a record with neither text yields no metrics.
std::vector<SupportingMetric> supporting_metrics(const DomainHealth& record) {
  std::vector<SupportingMetric> metrics;
  if (!record.metric_label.empty()) metrics.push_back({"Current signal", record.metric_label});
  if (!record.metric_percent.empty()) metrics.push_back({"Relative load", record.metric_percent});
  return metrics;
}

// The cap shared by every domain but memory and browser: 30 minutes below 43, else an hour, and
// only binding below 56.
void set_common_cap(FocusSignal& signal) {
  // Score 42 gives a limiting 30-minute cap, 50 a limiting 60-minute cap, and 56 or more a
  // 60-minute cap that is not applied.
  signal.cap_minutes = signal.score < 43 ? 30 : 60;
  signal.limiting = signal.score < 56;
}

// (1 − pressure)^2.2 × 420, rounded: the curve from pressure to minutes.
int32_t minutes_for_pressure(float pressure) {
  // Pressure 0 gives 420 minutes, 1 gives 0, and 0.5 gives about 91, since 0.5^2.2 ≈ 0.218.
  return static_cast<int32_t>(std::round(std::pow(1.0f - pressure, 2.2f) * 420.0f));
}

// Uses the same 40 and 58 cut-offs as status_for, with scores below 30 split out as red.
FocusState contributor_state(uint8_t score) {
  if (score < 30) return FocusState::red;
  if (score < 40) return FocusState::orange;
  if (score < 58) return FocusState::yellow;
  return FocusState::green;
}

// The weights 0.25, 0.20, 0.20, 0.15, 0.08, 0.07 and 0.05 sum to 1, so the weighted risk stays
// within 0…1. predict_focus relies on the desktop signal sitting at index 4.
std::vector<FocusSignal> focus_signals(const SystemSnapshot& snapshot, const DomainScores& scores,
                                       const DomainRecords& records, bool protected_work,
                                       bool application_action) {
  const uint64_t total = snapshot.memory_total_bytes;
  const uint8_t pressure = scores.browser_pressure();
  const double swap_share = share_of(snapshot.swap_used_bytes, total);
  const BrowserSnapshot* browser = chosen_browser(snapshot);
  std::vector<FocusSignal> signals(7);

  FocusSignal& memory = signals[0];
  memory.label = "Memory";
  memory.domain = FocusDomain::memory;
  memory.weight = 0.25f;
  memory.score = scores.memory;
  // A zero total makes share_of return 0, so used_share becomes 1 and the used-memory ramp gives
  // full risk.
  const double used_share = 1.0 - share_of(snapshot.memory_available_bytes, total);
  // The risk is the worst of the score, a ramp from 88% to 98% of memory used, and a ramp from 5%
  // to 50% swap relative to RAM. For example, 93% used gives 0.5.
  memory.risk = std::max({base_risk(memory.score), extra_risk((used_share - 0.88) / 0.10),
                          extra_risk((swap_share - 0.05) / 0.45)});
  memory.bonus = swap_share >= 0.15 ? 0.03f : 0.0f;
  // Memory caps harder than set_common_cap: below 31 it limits the minutes to 14.
  if (memory.score < 31) {
    memory.limiting = true;
    memory.cap_minutes = 14;
  } else if (memory.score < 43) {
    memory.limiting = true;
    memory.cap_minutes = 30;
  } else {
    memory.cap_minutes = 60;
    memory.limiting = memory.score < 56;
  }
  memory.protected_work = protected_work;
  memory.action_available = pressure < 70;  // restarting a browser is the memory action
  memory.reason = records.memory.detail;
  memory.metrics = supporting_metrics(records.memory);

  FocusSignal& web = signals[1];
  web.label = "Browser";
  web.domain = FocusDomain::browser;
  web.weight = 0.20f;
  // The signal uses the worse of the browser and renderer scores, while the 14-minute cap below
  // checks the browser score alone.
  web.score = pressure;
  web.risk = base_risk(web.score);
  if (browser != nullptr) {
    const double renderers = static_cast<double>(browser->renderer_count);
    // Two ramps: renderer count from 24 to 90, and the largest renderer from 8% to 30% of RAM. For
    // example, 57 renderers give 0.5.
    web.risk =
        std::max({web.risk, extra_risk((renderers - 24.0) / 66.0),
                  extra_risk((share_of(browser->largest_renderer_bytes, total) - 0.08) / 0.22)});
  }
  // Total renderer memory counts even when no browser was chosen; it ramps from 14% to 45% of RAM.
  web.risk = std::max(
      web.risk,
      extra_risk((share_of(snapshot.renderer_health.total_renderer_memory_bytes, total) - 0.14) /
                 0.31));
  // The larger bonus needs a known oldest-process age of at least 28800 seconds plus either many
  // renderers or high CPU. Otherwise only 52 or more renderers earn the smaller bonus.
  if (browser != nullptr && browser->oldest_process_seconds &&
      *browser->oldest_process_seconds >= 28800 &&
      (browser->renderer_count >= 36 || browser->cpu_percent >= 35.0f)) {
    web.bonus = 0.04f;  // a long-running, busy browser tends to get worse over a session
  } else if (browser != nullptr && browser->renderer_count >= 52) {
    web.bonus = 0.03f;
  }
  if (scores.browser < 31) {
    web.cap_minutes = 14;
  } else {
    web.cap_minutes = pressure < 43 ? 30 : 60;
  }
  // Limiting when browser pressure is below 56, or when the browser score alone is below 31 and
  // the 14-minute cap applies.
  web.limiting = pressure < 56 || scores.browser < 31;
  web.action_available = browser != nullptr && pressure < 70;
  web.reason = records.browser.detail;
  web.metrics = supporting_metrics(records.browser);

  FocusSignal& processor = signals[2];
  processor.label = "Processor";
  processor.domain = FocusDomain::processor;
  processor.weight = 0.20f;
  processor.score = scores.processor;
  // Busy time ramps from 65% to 95%, so 20% idle (80 busy) gives 0.5.
  const float busy = 100.0f - snapshot.cpu_idle_percent;
  processor.risk =
      std::max(base_risk(processor.score), extra_risk((static_cast<double>(busy) - 65.0) / 30.0));
  processor.bonus = snapshot.cpu_idle_percent < 20.0f ? 0.02f : 0.0f;
  set_common_cap(processor);
  processor.protected_work = protected_work;
  processor.reason = records.processor.detail;
  processor.metrics = supporting_metrics(records.processor);

  FocusSignal& applications = signals[3];
  applications.label = "Applications";
  applications.domain = FocusDomain::applications;
  applications.weight = 0.15f;
  applications.score = scores.applications;
  applications.risk = base_risk(applications.score);
  // Protected work is a reason to keep going, so it eases the pressure slightly.
  applications.bonus = protected_work ? -0.02f : 0.0f;
  set_common_cap(applications);
  applications.protected_work = protected_work;
  // The only signal whose action flag comes from the application impacts.
  applications.action_available = application_action;
  applications.reason = records.applications.detail;
  applications.metrics = supporting_metrics(records.applications);

  FocusSignal& desktop = signals[4];
  desktop.label = "WindowServer activity";
  desktop.domain = FocusDomain::desktop;
  desktop.weight = 0.08f;
  desktop.score = scores.window_server;
  desktop.risk = base_risk(desktop.score);
  // Desktop and disk add a bonus whenever their score is below 70, not just when they limit.
  desktop.bonus = desktop.score < 70 ? 0.02f : 0.0f;
  set_common_cap(desktop);
  // Without a window-server reading the signal has no metrics, which predict_focus treats as an
  // unknown desktop that lowers confidence.
  if (snapshot.window_server) {
    const WindowServerSnapshot& server = *snapshot.window_server;
    desktop.risk =
        std::max(desktop.risk, extra_risk((share_of(server.memory_bytes, total) - 0.05) / 0.10));
    const std::string mem = format_size(server.memory_bytes);
    const std::string cpu = format_cpu(server.cpu_percent);
    desktop.reason = "Desktop responsiveness is using " + mem + " memory and " + cpu + " CPU.";
    desktop.metrics = {{"Memory", mem}, {"CPU", cpu}};
  } else {
    desktop.reason = "Desktop responsiveness was not reported in this check-in.";
  }

  FocusSignal& disk = signals[5];
  disk.label = "Disk activity";
  disk.domain = FocusDomain::disk;
  disk.weight = 0.07f;
  disk.score = scores.disk;
  disk.risk = base_risk(disk.score);
  disk.bonus = disk.score < 70 ? 0.03f : 0.0f;
  set_common_cap(disk);
  // Reuses the storage record's reason, but its metric is the disk throughput.
  disk.reason = records.storage.detail;
  disk.metrics = {{"Disk activity", format_disk_activity(snapshot.disk_mb_per_second)}};

  FocusSignal& storage = signals[6];
  storage.label = "Storage";
  storage.domain = FocusDomain::storage;
  storage.weight = 0.05f;
  // Storage is scored on the combined storage-and-disk score.
  storage.score = scores.storage_and_disk;
  storage.risk = base_risk(storage.score);
  set_common_cap(storage);
  // An action is offered once the score drops below 58, where status_for stops reporting OK.
  storage.action_available = storage.score < 58;
  storage.reason = records.storage.detail;
  storage.metrics = supporting_metrics(records.storage);

  return signals;
}

// The parts are kept apart because focus_confidence reads bonus, interaction and spread as
// uncertainty.
struct Pressure {
  float value = 0.0f;        // P, 0…1
  float bonus = 0.0f;        // B
  float interaction = 0.0f;  // I
  float spread = 0.0f;       // S
};

Pressure focus_pressure(const std::vector<FocusSignal>& signals, const DomainScores& scores) {
  float weighted = 0.0f;
  float bonuses = 0.0f;
  int elevated = 0, above_58 = 0, above_36 = 0;
  // Starts from the first signal, so signals must not be empty; focus_signals returns seven.
  float highest = signals.front().risk, lowest = signals.front().risk;
  for (const FocusSignal& signal : signals) {
    weighted += signal.weight * signal.risk;
    bonuses += signal.bonus;
    if (signal.risk >= 0.45f) ++elevated;
    if (signal.risk >= 0.58f) ++above_58;
    if (signal.risk >= 0.36f) ++above_36;
    highest = std::max(highest, signal.risk);
    lowest = std::min(lowest, signal.risk);
  }
  const float elevated_term = elevated >= 3 ? 0.05f : elevated == 2 ? 0.03f : 0.0f;
  // Memory and browser weak together compound: both scores 55 or less.
  const bool memory_and_browser =
      base_risk(scores.memory) >= 0.45f && base_risk(scores.browser_pressure()) >= 0.45f;
  const float memory_browser_term = memory_and_browser ? 0.03f : 0.0f;

  Pressure pressure;
  // The lower clamp lets the negative applications bonus cancel other bonuses but never pull P
  // down.
  pressure.bonus = std::clamp(bonuses + elevated_term + memory_browser_term, 0.0f, 0.16f);
  // Checked from the strongest case down: two risks of 0.58 or more give 0.05 even when four also
  // reach 0.36.
  if (above_58 >= 2) {
    pressure.interaction = 0.05f;
  } else if (above_58 == 1 && above_36 >= 3) {
    pressure.interaction = 0.04f;
  } else if (above_36 >= 4) {
    pressure.interaction = 0.03f;
  }
  const float spread = highest - lowest;
  // For example, risks from 0.10 to 0.70 give a spread of 0.60, so S = 0.04.
  pressure.spread = spread >= 0.55f ? 0.04f : spread >= 0.35f ? 0.02f : 0.0f;
  pressure.value =
      std::min(1.0f, pressure.bonus + clamp01(weighted) + pressure.interaction + pressure.spread);
  return pressure;
}

// Confidence rises with the lowest of the nine scores and falls with uncertainty. For example,
// lowest score 50, range 30 and no pressure extras give 0.09 + 0.54 + 0.98 × 0.2 = 0.826, inside
// the 0.35…0.85 clamp.
float focus_confidence(const DomainScores& scores, const Pressure& pressure, bool desktop_unknown) {
  const uint8_t nine[] = {scores.system,           scores.processor, scores.memory,
                          scores.storage_and_disk, scores.disk,      scores.applications,
                          scores.browser,          scores.renderer,  scores.window_server};
  const auto [low, high] = std::minmax_element(std::begin(nine), std::end(nine));
  const int range = *high - *low;
  const float score_spread = range <= 34 ? 0.02f : range <= 54 ? 0.06f : 0.10f;
  const float uncertainty =
      std::min(0.45f, pressure.bonus + pressure.interaction + pressure.spread + score_spread);
  const float desktop_penalty = desktop_unknown ? 0.06f : 0.0f;
  const float confidence = (static_cast<float>(*low) / 100.0f * 0.18f + 0.42f + 0.12f) +
                           (1.0f - uncertainty) * 0.2f - desktop_penalty;
  return std::clamp(confidence, 0.35f, 0.85f);
}

}  // namespace

FocusPrediction predict_focus(const SystemSnapshot& snapshot, const DomainScores& scores,
                              const DomainRecords& records,
                              const std::vector<ApplicationImpact>& impacts) {
  // Protected work in any impact marks the memory, processor and applications signals, which then
  // lose their action flag as contributors.
  const bool protected_work = std::any_of(
      impacts.begin(), impacts.end(), [](const ApplicationImpact& i) { return i.protected_work; });
  const bool application_action = std::any_of(
      impacts.begin(), impacts.end(),
      [](const ApplicationImpact& i) { return i.show_opportunity && i.action_kind != "none"; });
  const std::vector<FocusSignal> signals =
      focus_signals(snapshot, scores, records, protected_work, application_action);
  const Pressure pressure = focus_pressure(signals, scores);

  // raw stays unclamped and uncapped, so every contributor's impact is measured against the same
  // curve value.
  const int32_t raw = minutes_for_pressure(pressure.value);
  // The tightest cap of any limiting signal wins. For example, raw 91 with a limiting memory score
  // of 35 gives 30.
  uint32_t minutes = static_cast<uint32_t>(std::clamp(raw, 8, 420));
  for (const FocusSignal& signal : signals) {
    if (signal.limiting) minutes = std::min(minutes, signal.cap_minutes);
  }

  FocusPrediction prediction;
  prediction.remaining_minutes = minutes;
  for (const FocusSignal& signal : signals) {
    FocusContributor contributor;
    contributor.domain = signal.domain;
    contributor.label = signal.label;
    contributor.state = contributor_state(signal.score);
    contributor.risk = signal.risk;
    // What this domain costs: the minutes the curve would give without its share of the pressure.
    const float without = clamp01(pressure.value - signal.risk * signal.weight);
    contributor.impact_minutes = std::max(0, minutes_for_pressure(without) - raw);
    contributor.reason = signal.reason;
    contributor.supporting_metrics = signal.metrics;
    contributor.protected_work = signal.protected_work;
    // Protected work suppresses the action even where the signal offers one.
    contributor.action_available = signal.action_available && !signal.protected_work;
    prediction.contributors.push_back(std::move(contributor));
  }
  // stable_sort keeps the fixed signal order among equal risks.
  std::stable_sort(
      prediction.contributors.begin(), prediction.contributors.end(),
      [](const FocusContributor& a, const FocusContributor& b) { return a.risk > b.risk; });

  // Index 4 is the desktop signal, whose metrics are empty only when no window-server reading
  // exists.
  const bool desktop_unknown = signals[4].metrics.empty();
  prediction.confidence = focus_confidence(scores, pressure, desktop_unknown);
  prediction.primary_reducer = primary_reducer(prediction.contributors);
  prediction.state = prediction_state(minutes);
  prediction.last_updated = snapshot.collected_at;
  // A freshly computed prediction is marked fresh with an age of zero.
  prediction.staleness = {StalenessStatus::fresh, 0};
  prediction.menu_bar_state = menu_bar_state_for_minutes(minutes);
  return prediction;
}

std::string flow_label(uint32_t minutes) {
  // Exactly 60 gives "1h 00m".
  if (minutes < 60) return std::to_string(minutes) + "m";
  const uint32_t rest = minutes % 60;
  return std::to_string(minutes / 60) + "h " + (rest < 10 ? "0" : "") + std::to_string(rest) + "m";
}

FocusState prediction_state(uint32_t minutes) {
  // At the boundaries, 60 is yellow, 30 is orange and 14 is red.
  if (minutes > 60) return FocusState::green;
  if (minutes >= 31) return FocusState::yellow;
  if (minutes >= 15) return FocusState::orange;
  return FocusState::red;
}

MenuBarState menu_bar_state_for_minutes(uint32_t minutes) {
  MenuBarState menu;
  menu.state = prediction_state(minutes);
  menu.heart_color = to_string(menu.state);
  // Exactly 60 uses the hour form and anything below uses plain minutes. Above 60 no label is set
  // and shows_minutes is false.
  if (minutes == 60) {
    menu.minutes_label = flow_label(minutes);
  } else if (minutes < 60) {
    menu.minutes_label = std::to_string(minutes) + "m";
  }
  menu.shows_minutes = minutes <= 60;
  // Critical exactly when prediction_state gives red.
  menu.critical_orvane = minutes < 15;
  return menu;
}

std::optional<FocusContributor> primary_reducer(const std::vector<FocusContributor>& contributors) {
  const FocusContributor* reducer = nullptr;
  for (const FocusContributor& contributor : contributors) {
    // Risks below 0.2 are skipped, so a prediction where every risk is low has no reducer.
    if (contributor.risk < 0.2f) continue;
    if (reducer == nullptr || contributor.risk >= reducer->risk) reducer = &contributor;
  }
  if (reducer == nullptr) return std::nullopt;
  return *reducer;
}

// Only the derived fields change; remaining_minutes and contributors are left as they are.
void sync_focus_contracts(TodayOrvane& report) {
  FocusPrediction& prediction = report.focus_prediction;
  const uint32_t minutes = prediction.remaining_minutes;
  report.flow_remaining_minutes = minutes;
  report.flow_remaining_label = flow_label(minutes);
  prediction.state = prediction_state(minutes);
  prediction.menu_bar_state = menu_bar_state_for_minutes(minutes);
  prediction.primary_reducer = primary_reducer(prediction.contributors);
}

}  // namespace orvane
