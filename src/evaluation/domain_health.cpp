/*
 * Scores a snapshot per domain on fixed ladders of values between 30 and 96, and turns those
 * scores into health states and user-facing DomainHealth records. score_domains fills DomainScores
 * from the snapshot, deriving storage_and_disk as the lower of storage and disk and the system
 * score as a weighted sum. domain_records then reads those scores to choose headline and detail
 * text. chosen_browser is shared, so browser scoring, the browser record and care candidates all
 * describe the same browser. The cut-offs 40 and 58 separate statuses both for the overall state
 * and for each domain.
 */
#include "evaluation/domain_health.h"

#include <cmath>

#include "evaluation/text_format.h"
#include "platform/words.h"
#include "util/text.h"

namespace orvane {

// Returns 0 for a zero whole, so threshold checks see an empty share instead of dividing by zero.
// A part larger than the whole gives a value above 1.
double share_of(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0.0;
  return static_cast<double>(part) / static_cast<double>(whole);
}

// Prefers the browser whose name matches the renderer summary's busiest label. Otherwise it takes
// the largest by memory, where ">=" lets a later browser win ties. Returns nullptr only for an
// empty list.
const BrowserSnapshot* chosen_browser(const SystemSnapshot& snapshot) {
  const std::vector<BrowserSnapshot>& browsers = snapshot.browser_health.browsers;
  if (const auto& label = snapshot.renderer_health.busiest_browser_label) {
    for (const BrowserSnapshot& browser : browsers) {
      if (browser.name == *label) return &browser;
    }
  }
  const BrowserSnapshot* largest = nullptr;
  for (const BrowserSnapshot& browser : browsers) {
    if (largest == nullptr || browser.memory_bytes >= largest->memory_bytes) largest = &browser;
  }
  return largest;
}

float processor_used_percent(const SystemSnapshot& snapshot) {
  // User plus system, clamped: for example, 70 + 40 gives 100.
  return std::clamp(snapshot.cpu_user_percent + snapshot.cpu_system_percent, 0.0f, 100.0f);
}

uint8_t score_processor(const SystemSnapshot& snapshot) {
  const float used = processor_used_percent(snapshot);
  const float idle = snapshot.cpu_idle_percent;
  // Rows are tried from best to worst, and both conditions must hold. For example, idle 40 and
  // used 60 fails the first row and matches the second, giving 84.
  if (idle >= 55.0f && used <= 45.0f) return 96;
  if (idle >= 35.0f && used <= 65.0f) return 84;
  if (idle >= 20.0f && used <= 80.0f) return 70;
  if (used <= 90.0f && idle >= 10.0f) return 55;
  return 34;
}

uint8_t score_memory(const SystemSnapshot& snapshot) {
  const uint64_t total = snapshot.memory_total_bytes;
  // With no total, memory gets the lowest score rather than shares computed against zero.
  if (total == 0) return 30;
  const double available = share_of(snapshot.memory_available_bytes, total);
  const double swap = share_of(snapshot.swap_used_bytes, total);
  const double compressed = share_of(snapshot.memory_compressed_bytes, total);
  // Worst rows come first, so one bad figure decides. On 16 GiB, 1 GiB available (0.0625) gives
  // 55; 2.5 GiB (about 0.156) with little swap and compression gives 84; 4 GiB (0.25) gives 96.
  if (available < 0.03 || swap >= 0.50) return 30;
  if (available < 0.05 || swap >= 0.30) return 42;
  if (available < 0.08 || swap >= 0.15 || compressed >= 0.35) return 55;
  if (available < 0.12 || swap >= 0.05 || compressed >= 0.25) return 70;
  if (available >= 0.20) return 96;
  return 84;
}

uint8_t score_storage(const SystemSnapshot& snapshot) {
  // A zero total gives a 0 share and so the lowest score, 38.
  const double free_share =
      share_of(snapshot.storage_available_bytes, snapshot.storage_total_bytes);
  if (free_share >= 0.15) return 96;
  if (free_share >= 0.08) return 88;
  if (free_share >= 0.04) return 72;
  if (free_share >= 0.02) return 55;
  return 38;
}

uint8_t score_disk(const SystemSnapshot& snapshot) {
  const float rate = snapshot.disk_mb_per_second;
  if (rate < 25.0f) return 96;
  if (rate < 60.0f) return 84;
  if (rate < 120.0f) return 70;
  if (rate < 250.0f) return 55;
  return 38;
}

uint8_t score_application(const ApplicationSnapshot& application, uint64_t memory_total_bytes) {
  const float cpu = application.cpu_percent;
  const double share = share_of(application.memory_bytes, memory_total_bytes);
  if (cpu >= 80.0f || share >= 0.50) return 38;
  if (cpu >= 55.0f || share >= 0.35) return 55;
  if (cpu >= 35.0f || share >= 0.25) return 70;
  if (share >= 0.15 || cpu >= 20.0f) return 84;
  return 96;
}

uint8_t score_applications(const SystemSnapshot& snapshot) {
  // Starting at 96 means an empty application list scores 96; otherwise the busiest-looking
  // application sets the score.
  uint8_t lowest = 96;
  for (const ApplicationSnapshot& application : snapshot.applications) {
    lowest = std::min(lowest, score_application(application, snapshot.memory_total_bytes));
  }
  return lowest;
}

uint8_t score_browser(const SystemSnapshot& snapshot) {
  const BrowserSnapshot* browser = chosen_browser(snapshot);
  if (browser == nullptr) return 96;
  const uint64_t total = snapshot.memory_total_bytes;
  const double memory = share_of(browser->memory_bytes, total);
  const double largest = share_of(browser->largest_renderer_bytes, total);
  const uint32_t renderers = browser->renderer_count;
  const float cpu = browser->cpu_percent;
  // Any single condition in a row is enough to drop to that row's score.
  if (largest >= 0.30 || memory >= 0.72 || renderers >= 90 || cpu >= 120.0f) return 30;
  if (largest >= 0.20 || memory >= 0.58 || renderers >= 70 || cpu >= 85.0f) return 42;
  if (largest >= 0.12 || memory >= 0.45 || renderers >= 52 || cpu >= 60.0f) return 55;
  if (largest >= 0.08 || memory >= 0.34 || renderers >= 36 || cpu >= 35.0f) return 70;
  if (cpu >= 22.0f || renderers >= 24 || memory >= 0.24) return 84;
  return 96;
}

uint8_t score_renderer(const SystemSnapshot& snapshot) {
  const RendererHealthSnapshot& renderers = snapshot.renderer_health;
  const double share = share_of(renderers.total_renderer_memory_bytes, snapshot.memory_total_bytes);
  const uint32_t count = renderers.total_renderer_count;
  if (share >= 0.45 || count >= 90) return 38;
  if (share >= 0.34 || count >= 70) return 55;
  if (share >= 0.24 || count >= 48) return 70;
  if (share >= 0.14 || count >= 28) return 84;
  return 96;
}

uint8_t score_window_server(const SystemSnapshot& snapshot) {
  // An absent window server scores 96.
  if (!snapshot.window_server) return 96;
  const double share = share_of(snapshot.window_server->memory_bytes, snapshot.memory_total_bytes);
  const float cpu = snapshot.window_server->cpu_percent;
  if (share >= 0.15 || cpu >= 50.0f) return 38;
  if (share >= 0.10 || cpu >= 35.0f) return 55;
  if (share >= 0.07 || cpu >= 20.0f) return 70;
  if (share >= 0.05 || cpu >= 12.0f) return 82;
  return 96;
}

uint8_t weighted_system_score(const DomainScores& scores) {
  // Added in this order so that sums landing on a half round the same way every time.
  double sum = 0.28 * scores.memory;
  sum += 0.22 * scores.processor;
  sum += 0.18 * scores.browser;
  sum += 0.12 * scores.applications;
  sum += 0.08 * scores.disk;
  sum += 0.06 * scores.storage_and_disk;
  sum += 0.04 * scores.renderer;
  sum += 0.02 * scores.window_server;
  // std::round sends halves away from zero, and the clamp keeps the cast within uint8_t.
  return static_cast<uint8_t>(std::clamp(std::round(sum), 0.0, 100.0));
}

DomainScores score_domains(const SystemSnapshot& snapshot) {
  DomainScores scores;
  scores.processor = score_processor(snapshot);
  scores.memory = score_memory(snapshot);
  scores.storage = score_storage(snapshot);
  scores.disk = score_disk(snapshot);
  // Must come after both storage and disk are scored.
  scores.storage_and_disk = std::min(scores.storage, scores.disk);
  scores.applications = score_applications(snapshot);
  scores.browser = score_browser(snapshot);
  scores.renderer = score_renderer(snapshot);
  scores.window_server = score_window_server(snapshot);
  // Computed last because it reads every other score.
  scores.system = weighted_system_score(scores);
  return scores;
}

// Uses the same 58 and 40 cut-offs as status_for, so the overall state and the domain statuses
// agree on where bands begin.
HealthState health_state_for_score(uint8_t system_score) {
  if (system_score >= 58) return HealthState::healthy;
  if (system_score >= 40) return HealthState::attention;
  return HealthState::critical;
}

DomainStatus status_for(uint8_t score) {
  if (score < 40) return DomainStatus::care;
  if (score < 58) return DomainStatus::later;
  return DomainStatus::ok;
}

std::string status_word(uint8_t score) {
  return status_label(status_for(score));
}

// Only the exact name "WindowServer" is renamed; every other name is shown as given.
std::string display_name(const std::string& application_name) {
  return application_name == "WindowServer" ? "Desktop responsiveness" : application_name;
}

namespace {

// The status and its word, set together.
void set_status(DomainHealth& record, DomainStatus status) {
  record.status = status;
  record.label = status_label(status);
}

// The share's text and number, set together.
void set_percent(DomainHealth& record, WholePercent percent) {
  record.metric_percent = std::move(percent.text);
  record.percent = percent.number;
}

// Memory scores come from 96, 84, 70, 55, 42 and 30, so only 96 reaches the "has room" text.
DomainHealth memory_record(const SystemSnapshot& snapshot, uint8_t score) {
  const std::string avail = format_size(snapshot.memory_available_bytes);
  const std::string used = format_size(snapshot.memory_used_bytes);
  const std::string total = format_size(snapshot.memory_total_bytes);
  const std::string swap = format_swap_usage(snapshot.swap_used_bytes, snapshot.swap_total_bytes);
  DomainHealth record;
  set_status(record, status_for(score));
  if (score >= 90) {
    record.headline = "Working memory has room.";
    record.detail = avail + " available. You still have plenty of room for today's workload.";
  } else if (score >= 58) {
    record.headline = "Working memory is carrying weight.";
    record.detail = avail + " remains. Heavy apps are using RAM, but you can keep going for now.";
  } else if (score >= 40) {
    record.headline = "Memory is close to reserve.";
    record.detail = "Only " + avail + " remains. Swap is building up, so the " +
                    platform::machine_words().computer + " may start feeling less responsive.";
  } else {
    record.headline = "Memory is on reserve.";
    record.detail = "Only " + avail + " remains. Memory is tight enough to interrupt flow soon.";
  }
  record.value = used + " of " + total + " RAM used, " + avail + " available, " + swap;
  record.metric_label = used + " of " + total + " used - " + swap;
  set_percent(record, whole_percent_of(snapshot.memory_used_bytes, snapshot.memory_total_bytes));
  return record;
}

// A bare mount point or a count says nothing to a person; such volumes are called "your Mac"
// (or the layout's word for the machine).
std::string volume_name(const std::string& volume) {
  const bool digits_only =
      std::all_of(volume.begin(), volume.end(), [](char c) { return c >= '0' && c <= '9'; });
  // all_of is true for an empty string, so digits_only covers it too. A volume like "/" or "12"
  // becomes "your" plus the layout's word for the machine.
  if (volume == "/" || volume.empty() || digits_only)
    return "your " + platform::machine_words().computer;
  return volume;
}

DomainHealth storage_record(const SystemSnapshot& snapshot, const DomainScores& scores) {
  const std::string used = format_size(snapshot.storage_used_bytes);
  const std::string total = format_size(snapshot.storage_total_bytes);
  const std::string avail = format_size(snapshot.storage_available_bytes);
  const std::string activity = format_disk_activity(snapshot.disk_mb_per_second);
  DomainHealth record;
  set_status(record, status_for(scores.storage_and_disk));
  // Heavy disk activity takes the headline ahead of any space wording, while the status still
  // follows the lower of the storage and disk scores.
  if (snapshot.disk_mb_per_second >= 120.0f) {
    record.headline = "Disk is busy right now.";
    record.detail = "Heavy reads or writes can make apps feel slower for a short time.";
  } else if (scores.storage >= 90) {
    record.headline = "Disk space has room.";
    record.detail = "There is enough free disk space for normal work.";
  } else if (scores.storage < 40) {
    record.headline = "Disk space needs care soon.";
    record.detail = "Free space is low enough to interrupt normal app work.";
  } else if (scores.storage <= 57) {
    record.headline = "Storage is close to reserve.";
    record.detail = "Low space can make updates, caches, and app work less reliable.";
  } else {
    record.headline = "Storage is beginning to fill.";
    record.detail = "Free disk space is lower than ideal, but not urgent.";
  }
  record.value = used + " of " + total + " used on " + volume_name(snapshot.storage_volume) + ", " +
                 avail + " free, " + activity + " disk activity";
  record.metric_label = used + " used of " + total + " - " + activity;
  set_percent(record, whole_percent_of(snapshot.storage_used_bytes, snapshot.storage_total_bytes));
  return record;
}

std::string first_application_name(const SystemSnapshot& snapshot) {
  if (snapshot.applications.empty()) return "No application";
  return display_name(snapshot.applications.front().name);
}

DomainHealth processor_record(const SystemSnapshot& snapshot, const DomainScores& scores) {
  // A struggling window server can lower the processor status even when the processor score itself
  // is fine.
  const uint8_t governing = std::min(scores.processor, scores.window_server);
  const std::string app = first_application_name(snapshot);
  const float used = processor_used_percent(snapshot);
  const float idle = std::clamp(snapshot.cpu_idle_percent, 0.0f, 100.0f);
  DomainHealth record;
  set_status(record, status_for(governing));
  if (governing >= 90) {
    record.headline = "Processor has room.";
    record.detail = "No application is currently slowing the computer.";
  } else if (!snapshot.applications.empty() && snapshot.applications.front().cpu_percent >= 35.0f) {
    record.headline = app + " is using active processor time.";
    record.detail = app + " is using significantly more processor time than normal.";
  } else if (idle < 20.0f) {
    record.headline = "Processor reserve is getting low.";
    record.detail = "The " + platform::machine_words().computer +
                    " has less spare processor room, so opening heavy apps may feel slower.";
  } else {
    record.headline = "Processor is carrying today's workload.";
    record.detail =
        "Processor load is noticeable, but it does not need to interrupt you right now.";
  }
  record.value = format_cpu(used) + " processor used, " + format_cpu(idle) + " reserve";
  record.metric_label = format_cpu(used) + " used - " + format_cpu(idle) + " reserve";
  // The record's percent is processor used, rounded to a whole number.
  set_percent(record, whole_percent(std::round(used)));
  return record;
}

DomainHealth browser_record(const SystemSnapshot& snapshot, uint8_t score) {
  DomainHealth record;
  const BrowserSnapshot* browser = chosen_browser(snapshot);
  if (browser == nullptr) {
    // With no browser, this record is fixed text and no share is set.
    set_status(record, DomainStatus::healthy);
    record.headline = "No browser pressure detected.";
    record.detail = "Browser activity is not standing out right now.";
    record.value = "No browser pressure";
    record.metric_label = "No browser pressure";
    return record;
  }
  const std::string& name = browser->name;
  set_status(record, status_for(score));
  if (score >= 90) {
    record.headline = name + " looks steady.";
    record.detail = "Browser load is not standing out in this check-in.";
  } else if (score >= 58) {
    record.headline = name + " is adding browser load.";
    record.detail = name + " is carrying noticeable tab and renderer work, but it can wait.";
  } else if (score >= 40) {
    record.headline = name + " is close to reserve.";
    record.detail = name + " has enough renderer load to make the next work block feel heavier.";
  } else {
    record.headline = name + " is likely affecting smoothness.";
    record.detail = name + " is one of the likely reasons the " +
                    platform::machine_words().computer + " may feel slower.";
  }
  const std::string memory = format_size(browser->memory_bytes);
  const std::string cpu = format_cpu(browser->cpu_percent);
  // count_of picks "renderer" or "renderers" to suit the count.
  const std::string renderers = count_of(browser->renderer_count, "renderer", "renderers");
  record.value = name + ": " + memory + " RAM, " + cpu + " CPU, " +
                 count_of(browser->process_count, "process", "processes") + ", " + renderers;
  record.metric_label = memory + " of " + format_size(snapshot.memory_total_bytes) + " used - " +
                        cpu + " CPU - " + renderers;
  set_percent(record, whole_percent_of(browser->memory_bytes, snapshot.memory_total_bytes));
  return record;
}

DomainHealth applications_record(const SystemSnapshot& snapshot, uint8_t score) {
  DomainHealth record;
  if (snapshot.applications.empty()) {
    // With no applications, the record is fixed text and reports ok whatever the score.
    set_status(record, DomainStatus::ok);
    record.headline = "Applications look steady.";
    record.detail = "No application is standing out right now.";
    record.value = "No standout application";
    record.metric_label = "No standout app";
    return record;
  }
  const ApplicationSnapshot& first = snapshot.applications.front();
  const std::string app = display_name(first.name);
  set_status(record, status_for(score));
  if (score >= 90) {
    record.headline = "Applications look steady.";
    record.detail = app + " is doing the most work, but it does not look disruptive.";
  } else if (score >= 58) {
    record.headline = app + " may need care next.";
    record.detail = app + " is carrying noticeable work, but it can wait.";
  } else if (score >= 40) {
    record.headline = app + " is close to reserve.";
    record.detail = app + " is the main app to care about if your " +
                    platform::machine_words().computer + " feels heavy.";
  } else {
    record.headline = app + " may interrupt momentum.";
    record.detail = app + " is the main app to care about if your " +
                    platform::machine_words().computer + " feels heavy.";
  }
  const std::string memory = format_size(first.memory_bytes);
  const std::string cpu = format_cpu(first.cpu_percent);
  record.value = app + " using " + memory + " RAM and " + cpu + " CPU";
  record.metric_label =
      memory + " of " + format_size(snapshot.memory_total_bytes) + " used - " + cpu + " CPU";
  set_percent(record, whole_percent_of(first.memory_bytes, snapshot.memory_total_bytes));
  return record;
}

}  // namespace

// Records only read precomputed scores. Storage and processor take the whole DomainScores because
// they combine more than one score.
DomainRecords domain_records(const SystemSnapshot& snapshot, const DomainScores& scores) {
  DomainRecords records;
  records.memory = memory_record(snapshot, scores.memory);
  records.storage = storage_record(snapshot, scores);
  records.processor = processor_record(snapshot, scores);
  records.browser = browser_record(snapshot, scores.browser);
  records.applications = applications_record(snapshot, scores.applications);
  return records;
}

}  // namespace orvane
