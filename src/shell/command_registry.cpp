#include "shell/command_registry.h"

#include "shell/window_control.h"

namespace orvane {
namespace {

constexpr std::string_view kNull = "null";

CommandAnswer null_or_failure(const Status& status) {
  if (!status) return Failure{status.error()};
  return std::string(kNull);
}

}  // namespace

void register_commands(CommandDispatcher& dispatcher, Desktop& desktop) {
  dispatcher.register_operation("update_tray_score", [&desktop](const nlohmann::json& args) {
    return null_or_failure(update_tray_score(desktop, args["systemScore"].get<uint8_t>(),
                                             args["healthState"].get_ref<const std::string&>()));
  });
  dispatcher.register_operation("open_today_window", [&desktop](const nlohmann::json&) {
    show_today(desktop);
    return CommandAnswer(std::string(kNull));
  });
  dispatcher.register_operation("open_quick_checkin", [&desktop](const nlohmann::json&) {
    show_quick_checkin(desktop);
    return CommandAnswer(std::string(kNull));
  });
}

}  // namespace orvane
