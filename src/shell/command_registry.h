#pragma once

#include "history/history.h"
#include "shell/command_dispatcher.h"
#include "shell/desktop.h"
#include "shell/last_report.h"
#include "shell/tray_score.h"

namespace orvane {

// Binds every command whose operation exists to the dispatcher. `desktop` must outlive it. With
// `history`, which must outlive it too, every Today report is recorded and the status item's
// tooltip names the day's lowest score. With `tray`, which must outlive it as well, the page's
// score shows only when nothing measured later is shown already. With `last`, likewise, each
// report the page is handed is kept for the next window.
void register_commands(CommandDispatcher& dispatcher, Desktop& desktop, History* history = nullptr,
                       TrayScore* tray = nullptr, LastReport* last = nullptr);

}  // namespace orvane
