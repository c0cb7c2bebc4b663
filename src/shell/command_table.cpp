#include "shell/command_table.h"

#include <algorithm>
#include <array>

namespace orvane {
namespace {

constexpr std::array<ArgumentSpec, 0> kNoArguments{};
constexpr std::array kIds{ArgumentSpec{"ids", ArgumentType::kStringArray}};
constexpr std::array kId{ArgumentSpec{"id", ArgumentType::kString}};
constexpr std::array kTrayScore{ArgumentSpec{"systemScore", ArgumentType::kScore},
                                ArgumentSpec{"healthState", ArgumentType::kString},
                                ArgumentSpec{"flowRemainingLabel", ArgumentType::kString}};
constexpr std::array kCareAction{ArgumentSpec{"actionKind", ArgumentType::kString},
                                 ArgumentSpec{"target", ArgumentType::kString}};
constexpr std::array kActionId{ArgumentSpec{"actionId", ArgumentType::kString}};
constexpr std::array kQuery{ArgumentSpec{"query", ArgumentType::kString}};
// Without bucketMinutes the answer is every row; with it, spans with their lowest and mean score.
constexpr std::array kHistory{ArgumentSpec{"hours", ArgumentType::kHours},
                              ArgumentSpec{"bucketMinutes", ArgumentType::kMinutes, true}};
constexpr std::array kSettings{ArgumentSpec{"settings", ArgumentType::kObject}};

constexpr auto kMain = RunsOn::kMainThread;
constexpr auto kWorker = RunsOn::kWorkerPool;
constexpr auto kReads = Effect::kReadsOnly;
constexpr auto kChanges = Effect::kChangesMachine;

constexpr std::array kRows{
    CommandSpec{"get_today_orvane", kNoArguments, kWorker, kReads},
    CommandSpec{"check_recovery", kNoArguments, kWorker, kReads},
    CommandSpec{"scan_large_files", kNoArguments, kWorker, kReads},
    // Ends the running scan at its next entry; the scan answers as a reached limit does.
    CommandSpec{"stop_large_file_scan", kNoArguments, kMain, kReads},
    // How far the running scan and recovery check have got; the page asks on their events.
    CommandSpec{"get_work_progress", kNoArguments, kMain, kReads},
    CommandSpec{"trash_reviewed_files", kIds, kWorker, kChanges},
    // Waits for the file manager (at most kRevealTimeLimit), so never on the main loop.
    CommandSpec{"reveal_large_file", kId, kWorker, kReads},
    CommandSpec{"update_tray_score", kTrayScore, kMain, kReads},
    CommandSpec{"open_today_window", kNoArguments, kMain, kReads},
    CommandSpec{"open_quick_checkin", kNoArguments, kMain, kReads},
    CommandSpec{"perform_care_action", kCareAction, kWorker, kChanges},
    CommandSpec{"get_orvane_missions", kNoArguments, kWorker, kReads},
    // Every planned storage action, also under the mission's threshold; the same kept walk.
    CommandSpec{"get_storage_options", kNoArguments, kWorker, kReads},
    CommandSpec{"preview_mission_action", kActionId, kWorker, kReads},
    CommandSpec{"explain_mission_action", kActionId, kWorker, kReads},
    CommandSpec{"run_mission_action", kActionId, kWorker, kChanges},
    CommandSpec{"route_ask_orvane", kQuery, kMain, kReads},
    CommandSpec{"get_history", kHistory, kWorker, kReads},
    CommandSpec{"get_settings", kNoArguments, kWorker, kReads},
    CommandSpec{"set_settings", kSettings, kWorker, kChanges},
    CommandSpec{"clear_history", kNoArguments, kWorker, kChanges},
};

}  // namespace

constinit const std::span<const CommandSpec> kCommandTable{kRows};

const CommandSpec* find_command_spec(std::string_view name) {
  auto found = std::find_if(kCommandTable.begin(), kCommandTable.end(),
                            [&](const CommandSpec& spec) { return spec.name == name; });
  return found == kCommandTable.end() ? nullptr : &*found;
}

bool command_changes_machine(std::string_view name) {
  const CommandSpec* spec = find_command_spec(name);
  return spec != nullptr && spec->effect == Effect::kChangesMachine;
}

}  // namespace orvane
