#pragma once

#include "shell/command_dispatcher.h"

namespace orvane {

// Binds the large-file review (scan, move to Trash, reveal) and the recovery check.
void register_review_commands(CommandDispatcher& dispatcher);

}  // namespace orvane
