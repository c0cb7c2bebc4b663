#pragma once

#include "shell/command_dispatcher.h"

namespace orvane {

// Binds the four mission commands, get_storage_options and route_ask_orvane. Each call builds its
// own registry with the storage mission provider and drops it at the end; the storage plan they
// read is kept process-wide (storage_plan_cache.h).
void register_mission_commands(CommandDispatcher& dispatcher);

}  // namespace orvane
