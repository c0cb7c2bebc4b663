/*
 * Takes three system snapshots a second apart and condenses them into a RecoveryCheck with a
 * plain-language explanation and advice. run_recovery_check collects the snapshots and
 * summarize_recovery does the condensing. It averages CPU busyness over all three, takes memory,
 * swap and disk from the last, and takes the swap change from first to last. compose_explanation
 * and suggest_action both read the partly filled check, so they must run after its numeric fields
 * and contributor are set.
 */
#include "recovery_check/recovery_check.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include "collectors/macos/system_snapshot.h"
#include "evaluation/text_format.h"

namespace orvane {
namespace {

constexpr uint64_t kBytesPerGib = 1'073'741'824;
constexpr int64_t kSwapGrowthBytes = 104'857'600;        // 100 MiB
constexpr uint64_t kDiskHeadroomBytes = 10'737'418'240;  // 10 GiB
constexpr float kBusyCpuPercent = 65.0f;

constexpr std::string_view kNoContributor = "No clear CPU contributor";

// Gives to minus from as an int64 and clamps to the int64 maximum or minimum when the gap exceeds
// that range; from 200 to 50 gives -150.
int64_t signed_change(uint64_t from, uint64_t to) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (to >= from) {
    const uint64_t growth = to - from;
    return growth > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(growth);
  }
  const uint64_t fall = from - to;
  return fall > kMax ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(fall);
}

// The application with the largest CPU sum over all snapshots; of equal sums, the first met.
std::string largest_cpu_contributor(const std::array<SystemSnapshot, 3>& snapshots) {
  // A linear search keeps the first-seen order. The strict > below never replaces an earlier equal
  // sum, which is what makes the first met win a tie. One app seen in all three snapshots adds up,
  // for example 20 + 30 + 10 = 60.
  std::vector<std::pair<std::string_view, double>> sums;
  for (const SystemSnapshot& snapshot : snapshots) {
    for (const ApplicationSnapshot& application : snapshot.applications) {
      auto found = std::find_if(sums.begin(), sums.end(),
                                [&](const auto& sum) { return sum.first == application.name; });
      if (found == sums.end()) {
        sums.emplace_back(application.name, application.cpu_percent);
      } else {
        found->second += application.cpu_percent;
      }
    }
  }
  // Happens only when no snapshot lists any application.
  if (sums.empty()) return std::string(kNoContributor);
  auto largest = sums.begin();
  for (auto sum = sums.begin(); sum != sums.end(); ++sum) {
    if (sum->second > largest->second) largest = sum;
  }
  return std::string(largest->first);
}

std::string compose_explanation(const RecoveryCheck& check, const SystemSnapshot& last) {
  std::string text = "Across " + std::to_string(check.samples) +
                     " short measurements, total CPU averaged " +
                     format_fixed(check.cpu_percent, 0) + "%. " + check.contributor +
                     " was the largest CPU contributor. This does not establish that an app is "
                     "stuck.";
  if (!last.applications.empty()) {
    const ApplicationSnapshot* largest = &last.applications.front();
    for (const ApplicationSnapshot& application : last.applications) {
      // Unlike the CPU pick, a memory tie goes to the later entry because of >=.
      if (application.memory_bytes >= largest->memory_bytes) largest = &application;  // last wins
    }
    // Divides by 2^30, so 1,610,612,736 bytes shows as 1.5 GB.
    const double gib = static_cast<double>(largest->memory_bytes) / kBytesPerGib;
    text += " " + largest->name + " currently uses the most measured application memory (" +
            format_fixed(gib, 1) + " GB).";
  }
  // Only growth above 100 MiB counts as growth. A smaller rise, no change, or a fall with swap
  // still in use gets the softer sentence, and no swap at all gets neither.
  if (check.swap_change_bytes > kSwapGrowthBytes) {
    text += " Swap grew during this check: memory demand is consuming additional disk space.";
  } else if (last.swap_used_bytes != 0) {
    text +=
        " Swap is in use. Existing swap alone does not prove current memory pressure; compare "
        "another check after the workload settles.";
  }
  return text;
}

std::string suggest_action(const RecoveryCheck& check) {
  // Disk comes first: under 10 GiB free wins over any CPU reading. Otherwise an average below 65%
  // points at individual apps, and anything higher points at pausing work.
  if (check.disk_free_bytes < kDiskHeadroomBytes) {
    return "Review large files to create disk headroom. Avoid starting more builds while space "
           "is tight.";
  }
  if (check.cpu_percent < kBusyCpuPercent) {
    return "Review the application details below. Restart a browser only if you have saved its "
           "work and it remains a contributor, then check again.";
  }
  return "Let active work finish or pause it in its own app, then check again. Orvane will not "
         "stop Codex or other active projects.";
}

}  // namespace

RecoveryCheck summarize_recovery(const std::array<SystemSnapshot, 3>& snapshots) {
  const SystemSnapshot& first = snapshots[0];
  const SystemSnapshot& last = snapshots[2];
  RecoveryCheck check;
  check.collected_at = last.collected_at;
  // Always 3, taken from the array's size.
  check.samples = snapshots.size();
  float busy = 0.0f;
  // Busy is 100 minus idle for each snapshot; idles of 90, 70 and 50 give (10 + 30 + 50) / 3 =
  // 30%.
  for (const SystemSnapshot& snapshot : snapshots) busy += 100.0f - snapshot.cpu_idle_percent;
  check.cpu_percent = busy / 3.0f;
  check.memory_used_bytes = last.memory_used_bytes;
  check.swap_bytes = last.swap_used_bytes;
  check.swap_change_bytes = signed_change(first.swap_used_bytes, last.swap_used_bytes);
  check.disk_free_bytes = last.storage_available_bytes;
  check.contributor = largest_cpu_contributor(snapshots);
  check.explanation = compose_explanation(check, last);
  check.suggested_action = suggest_action(check);
  return check;
}

Result<RecoveryCheck> run_recovery_check(const std::function<void(int sample)>& on_sample) {
  std::array<SystemSnapshot, 3> snapshots;
  for (size_t i = 0; i < snapshots.size(); ++i) {
    // Sleeps only between snapshots: two one-second gaps for three snapshots.
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    // Called before collecting, so the caller can show progress for the snapshot about to be
    // taken.
    if (on_sample) on_sample(static_cast<int>(i) + 1);
    auto snapshot = collect_system_snapshot();
    if (!snapshot) return Failure{snapshot.error()};
    snapshots[i] = std::move(snapshot).value();
  }
  return summarize_recovery(snapshots);
}

}  // namespace orvane
