#pragma once

#include "history/history.h"
#include "preferences/settings_store.h"
#include "shell/command_dispatcher.h"

namespace orvane {

// Binds get_history, get_settings, set_settings and clear_history. Both must outlive the
// dispatcher.
void register_history_commands(CommandDispatcher& dispatcher, History& history,
                               SettingsStore& settings);

}  // namespace orvane
