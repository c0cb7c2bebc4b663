/*
 * Registers four page commands on the dispatcher, bound by reference to the history and settings
 * stores, which therefore must outlive the dispatcher. Each command turns a store error into a
 * Failure and a success into JSON text.
 */
#include "shell/history_commands.h"

#include "history/history_json.h"

namespace orvane {

void register_history_commands(CommandDispatcher& dispatcher, History& history,
                               SettingsStore& settings) {
  dispatcher.register_operation("get_history", [&history](const nlohmann::json& args) {
    const int hours = args["hours"].get<int>();
    if (auto bucket = args.find("bucketMinutes"); bucket != args.end()) {
      // Minutes become seconds, so a bucketMinutes of 15 asks for 900-second buckets.
      auto buckets = history.buckets(hours, bucket->get<int64_t>() * 60);
      if (!buckets) return CommandAnswer(Failure{buckets.error()});
      return CommandAnswer(history_buckets_json(buckets.value()));
    }
    auto rows = history.rows(hours);
    if (!rows) return CommandAnswer(Failure{rows.error()});
    return CommandAnswer(history_rows_json(rows.value()));
  });
  dispatcher.register_operation("get_settings", [&settings](const nlohmann::json&) {
    return CommandAnswer(settings_json(settings.load()));
  });
  dispatcher.register_operation("set_settings", [&settings](const nlohmann::json& args) {
    auto changed = settings.change(args["settings"]);
    if (!changed) return CommandAnswer(Failure{changed.error()});
    return CommandAnswer(settings_json(changed.value()));
  });
  dispatcher.register_operation("clear_history", [&history](const nlohmann::json&) {
    if (auto cleared = history.clear(); !cleared) return CommandAnswer(Failure{cleared.error()});
    // Success is answered with the JSON literal null, as text.
    return CommandAnswer(std::string("null"));
  });
}

}  // namespace orvane
