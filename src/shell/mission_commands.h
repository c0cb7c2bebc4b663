#pragma once

#include "shell/command_dispatcher.h"

namespace orvane {

// Binds the four mission commands and route_ask_orvane. Each call builds its own registry with the
// storage mission provider and drops it at the end.
void register_mission_commands(CommandDispatcher& dispatcher);

}  // namespace orvane
