/*
 * Turns a process list into at most eight application groups for a report. Each command gets a
 * display name from ordered substring rules, a few exact process names, or its last path component
 * without ".app". collect_top_applications skips processes that have no memory, belong to another
 * user, are browsers or are this program. It also drops unknown names that look like system
 * processes or live outside /applications/. It then sums memory and CPU per name, drops groups
 * below both thresholds, and sorts by CPU and then memory.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "collectors/macos/process_grouping.h"
#include "util/saturating.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

struct NameRule {
  std::string_view word;
  std::string_view name;
};

// First match wins; substring tests on the lower-cased command.
constexpr std::array<NameRule, 16> kNameRules{{
    {"google chrome", "Google Chrome"},
    {"visual studio code", "Visual Studio Code"},
    {"code helper", "Visual Studio Code"},
    {"cursor", "Cursor"},
    {"codex", "Codex"},
    {"slack", "Slack"},
    {"discord", "Discord"},
    {"spotify", "Spotify"},
    {"safari", "Safari"},
    {"tradingview", "TradingView"},
    {"replit", "Replit Desktop"},
    {"figma", "Figma"},
    {"preview", "Preview"},
    {"notes", "Notes"},
    {"terminal", "Terminal"},
    {"system settings", "System Settings"},
}};

// Names on this list skip the system-process and folder checks in collect_top_applications, so
// they are kept wherever they live.
constexpr std::array<std::string_view, 14> kKnownApplications{
    "Cursor",  "Finder",  "Replit Desktop", "Terminal",       "Visual Studio Code",
    "Codex",   "Slack",   "Figma",          "Notes",          "TradingView",
    "Discord", "Spotify", "Preview",        "System Settings"};

// An entry matches a lower-cased name exactly or the end of the lower-cased command.
constexpr std::array<std::string_view, 30> kSystemProcesses{"addressbooksourcesync",
                                                            "applicationsstorageextension",
                                                            "bird",
                                                            "calaccessd",
                                                            "cfprefsd",
                                                            "cloudstoragehelper",
                                                            "com.apple.webkit.networking",
                                                            "contactsd",
                                                            "coreaudiod",
                                                            "corespeechd",
                                                            "distnoted",
                                                            "duetexpertd",
                                                            "iconservicesagent",
                                                            "kernel_task",
                                                            "knowledge-agent",
                                                            "launchd",
                                                            "lsd",
                                                            "mds",
                                                            "mds_stores",
                                                            "mdworker",
                                                            "mdworker_shared",
                                                            "opendirectoryd",
                                                            "secd",
                                                            "sharingd",
                                                            "storagekit",
                                                            "storagemanagementservice",
                                                            "suggestd",
                                                            "syslogd",
                                                            "trustd",
                                                            "windowserver"};

constexpr std::string_view kOwnProcessMarker = "orvane";

bool names_process(std::string_view lower_command, std::string_view process) {
  // The word must end the command or follow a slash, so ".../macos/finder" matches "finder".
  return lower_command.ends_with(process) || contains(lower_command, std::string("/") += process);
}

bool is_known_application(std::string_view name) {
  return std::find(kKnownApplications.begin(), kKnownApplications.end(), name) !=
         kKnownApplications.end();
}

bool is_system_process(std::string_view lower_name, std::string_view lower_command) {
  return std::any_of(kSystemProcesses.begin(), kSystemProcesses.end(), [&](std::string_view name) {
    return lower_name == name || lower_command.ends_with(name);
  });
}

std::optional<std::string_view> environment_user() {
  const char* user = std::getenv("USER");
  // When USER is unset, or describe_invalid_utf8 reports a problem with it, no user filter applies
  // and every user's processes count.
  if (user == nullptr || describe_invalid_utf8(user)) return std::nullopt;
  return std::string_view(user);
}

}  // namespace

std::string normalize_application_name(std::string_view command) {
  const std::string lower = to_lower_ascii(command);
  for (const auto& rule : kNameRules) {
    if (contains(lower, rule.word)) return std::string(rule.name);
  }
  if (names_process(lower, "finder")) return "Finder";
  if (names_process(lower, "windowserver")) return "WindowServer";
  // With no rule matching, the name is the last path component of the original-case command,
  // trimmed, with every trailing ".app" removed: "/opt/Tool.app" becomes "Tool".
  const size_t slash = command.rfind('/');
  std::string_view last = slash == std::string_view::npos ? command : command.substr(slash + 1);
  last = trim(last);
  while (last.ends_with(".app")) last.remove_suffix(4);
  return std::string(last);
}

std::vector<ApplicationSnapshot> collect_top_applications(const std::vector<ProcessInfo>& processes,
                                                          uint64_t memory_total_bytes) {
  return collect_top_applications(processes, memory_total_bytes, environment_user());
}

std::vector<ApplicationSnapshot> collect_top_applications(const std::vector<ProcessInfo>& processes,
                                                          uint64_t memory_total_bytes,
                                                          std::optional<std::string_view> user) {
  std::vector<ApplicationSnapshot> groups;  // in order of first appearance, for determinism
  std::unordered_map<std::string, size_t> group_of;
  for (const auto& process : processes) {
    if (process.rss_bytes == 0) continue;
    // When a user is known, processes of other users are skipped.
    if (user && process.user != *user) continue;
    // Browser processes are left out here, so the Google Chrome rule in kNameRules never names a
    // group in this function.
    if (browser_name(process.command)) continue;  // browsers are reported on their own
    const std::string lower_command = to_lower_ascii(process.command);
    std::string name = normalize_application_name(process.command);
    const std::string lower_name = to_lower_ascii(name);
    if (contains(lower_command, kOwnProcessMarker) || contains(lower_name, kOwnProcessMarker))
      continue;
    if (!is_known_application(name)) {
      if (is_system_process(lower_name, lower_command)) continue;
      if (contains(lower_command, "/usr/libexec/") || contains(lower_command, "/usr/sbin/") ||
          contains(lower_command, "/system/library/")) {
        continue;
      }
      // An unknown name is kept only when its command path contains "/applications/".
      if (!contains(lower_command, "/applications/")) continue;
    }
    // group_of maps each name to its index in groups; the key is copied from name before name is
    // moved into a new group.
    auto [entry, inserted] = group_of.try_emplace(name, groups.size());
    if (inserted) groups.push_back(ApplicationSnapshot{std::move(name), 0, 0.0f});
    auto& group = groups[entry->second];
    // Memory saturates instead of wrapping; CPU is a plain float sum, so a group can pass 100
    // percent.
    group.memory_bytes = saturating_add(group.memory_bytes, process.rss_bytes);
    group.cpu_percent += process.cpu_percent;
  }

  std::erase_if(groups, [&](const ApplicationSnapshot& group) {
    // With a total of 0 no group is dropped, which also avoids dividing by zero.
    if (memory_total_bytes == 0) return false;
    const double share =
        static_cast<double>(group.memory_bytes) / static_cast<double>(memory_total_bytes);
    // A group is dropped only when it is small on both counts: with 16 GiB total, under about 85.9
    // MB and under 1 percent CPU.
    return share < 0.005 && group.cpu_percent < 1.0f;
  });
  // Sorting is stable, so groups with equal CPU and memory keep the order in which they first
  // appeared.
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    if (a.cpu_percent != b.cpu_percent) return a.cpu_percent > b.cpu_percent;
    return a.memory_bytes > b.memory_bytes;
  });
  // At most the first eight groups after sorting are kept.
  if (groups.size() > 8) groups.resize(8);
  return groups;
}

}  // namespace orvane
