#pragma once

#include "shell/command_dispatcher.h"
#include "shell/desktop.h"

namespace orvane {

// Binds every command whose operation exists to the dispatcher. `desktop` must outlive it.
void register_commands(CommandDispatcher& dispatcher, Desktop& desktop);

}  // namespace orvane
