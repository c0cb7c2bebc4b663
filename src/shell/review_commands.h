#pragma once

#include "shell/command_dispatcher.h"
#include "shell/desktop.h"

namespace orvane {

// Binds the large-file review (scan, its stop, move to Trash, reveal), the recovery check and the
// progress of both; their progress events go to `desktop`.
void register_review_commands(CommandDispatcher& dispatcher, Desktop& desktop);

}  // namespace orvane
