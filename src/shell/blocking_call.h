#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/command_dispatcher.h"

namespace orvane {

// Dispatches one call and waits for its answer, wherever it runs. For callers without an event
// loop (the command line and its session); never call it from a pool thread.
CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments);

// Answers one session request line, {"command":NAME,"args":{...}}, with one line of JSON:
// {"ok":VALUE} or {"error":"TEXT"}. Without `allow_changes`, commands that change the machine are
// refused before anything runs.
std::string answer_request_line(CommandDispatcher& dispatcher, std::string_view line,
                                bool allow_changes);

}  // namespace orvane
