#pragma once

#include "history/history.h"
#include "shell/command_dispatcher.h"
#include "shell/desktop.h"

namespace orvane {

// Binds every command whose operation exists to the dispatcher. `desktop` must outlive it. With
// `history`, which must outlive it too, every Today report is recorded and the status item's
// tooltip names the day's lowest score.
void register_commands(CommandDispatcher& dispatcher, Desktop& desktop, History* history = nullptr);

}  // namespace orvane
