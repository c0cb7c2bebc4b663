/*
 * Binds the Today, care-action, tray and window commands, then passes the dispatcher to the review
 * and mission registrations. The history, tray and last pointers are checked for null before each
 * use, so any of them may be absent. Operations answer with JSON text, and "null" when there is
 * nothing to return.
 */
#include "shell/command_registry.h"

#include "history/history_row.h"
#include "models/today_orvane_json.h"
#include "shell/app_control.h"
#include "shell/mission_commands.h"
#include "shell/review_commands.h"
#include "shell/window_control.h"
#include "storage_recovery/storage_plan_cache.h"
#include "today/read_today_orvane.h"
#include "util/json_writer.h"

namespace orvane {
namespace {

constexpr std::string_view kNull = "null";

// A successful Status becomes the JSON text null; a failed one carries its error text.
CommandAnswer null_or_failure(const Status& status) {
  if (!status) return Failure{status.error()};
  return std::string(kNull);
}

}  // namespace

void register_commands(CommandDispatcher& dispatcher, Desktop& desktop, History* history,
                       TrayScore* tray, LastReport* last) {
  dispatcher.register_operation(
      "get_today_orvane", [history, tray, last](const nlohmann::json&) -> CommandAnswer {
        auto report = read_today_orvane();
        if (!report) return Failure{report.error()};
        // The tray and last are given the same measured_at, so both agree on which report is
        // newest.
        const int64_t measured_at = report_measured_at(report.value(), seconds_now());
        if (tray != nullptr) tray->page_report_served(measured_at);
        if (history != nullptr) history->record(report.value());
        std::string json = to_json(report.value());
        if (last != nullptr) last->keep(measured_at, json);
        return json;
      });
  // The dispatcher has already checked that both arguments are strings, so get_ref cannot meet a
  // wrong type.
  dispatcher.register_operation("perform_care_action", [](const nlohmann::json& args) {
    auto sentence = platform_perform_care_action(args["actionKind"].get_ref<const std::string&>(),
                                                 args["target"].get_ref<const std::string&>());
    // An application that quits or restarts may tidy its own caches on the way.
    storage_plan_cache().forget();
    return sentence ? CommandAnswer(json_quote(sentence.value())) : Failure{sentence.error()};
  });
  dispatcher.register_operation("update_tray_score", [&desktop, history,
                                                      tray](const nlohmann::json& args) {
    const auto lowest = history != nullptr ? history->lowest_today() : std::nullopt;
    // systemScore was checked to lie from 0 to 255, so narrowing it to uint8_t keeps its value.
    const auto score = args["systemScore"].get<uint8_t>();
    const auto& health = args["healthState"].get_ref<const std::string&>();
    // Without a tray the score is set directly; with one, the tray decides whether this page score
    // is shown.
    if (tray == nullptr) return null_or_failure(update_tray_score(desktop, score, health, lowest));
    auto shown = tray->offer(desktop, tray->page_measured_at(seconds_now()), score, health, lowest);
    return shown ? CommandAnswer(std::string(kNull)) : CommandAnswer(Failure{shown.error()});
  });
  dispatcher.register_operation("open_today_window", [&desktop](const nlohmann::json&) {
    show_today(desktop);
    return CommandAnswer(std::string(kNull));
  });
  dispatcher.register_operation("open_quick_checkin", [&desktop](const nlohmann::json&) {
    show_quick_checkin(desktop);
    return CommandAnswer(std::string(kNull));
  });
  register_review_commands(dispatcher, desktop);
  register_mission_commands(dispatcher);
}

}  // namespace orvane
