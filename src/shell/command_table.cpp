#include "shell/command_table.h"

#include <algorithm>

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

constexpr auto kMain = RunsOn::kMainThread;
constexpr auto kWorker = RunsOn::kWorkerPool;

constexpr std::array<std::string_view, 3> kChangingCommands{
    "run_mission_action", "trash_reviewed_files", "perform_care_action"};

}  // namespace

const std::array<CommandSpec, 14> kCommandTable{{
    {"get_today_orvane", kNoArguments, kWorker},
    {"check_recovery", kNoArguments, kWorker},
    {"scan_large_files", kNoArguments, kWorker},
    {"trash_reviewed_files", kIds, kWorker},
    {"reveal_large_file", kId, kMain},
    {"update_tray_score", kTrayScore, kMain},
    {"open_today_window", kNoArguments, kMain},
    {"open_quick_checkin", kNoArguments, kMain},
    {"perform_care_action", kCareAction, kWorker},
    {"get_orvane_missions", kNoArguments, kWorker},
    {"preview_mission_action", kActionId, kWorker},
    {"explain_mission_action", kActionId, kWorker},
    {"run_mission_action", kActionId, kWorker},
    {"route_ask_orvane", kQuery, kMain},
}};

const CommandSpec* find_command_spec(std::string_view name) {
  auto found = std::find_if(kCommandTable.begin(), kCommandTable.end(),
                            [&](const CommandSpec& spec) { return spec.name == name; });
  return found == kCommandTable.end() ? nullptr : &*found;
}

bool command_changes_machine(std::string_view name) {
  return std::find(kChangingCommands.begin(), kChangingCommands.end(), name) !=
         kChangingCommands.end();
}

}  // namespace orvane
