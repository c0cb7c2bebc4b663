#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_dispatcher.h"

namespace orvane {

// Dispatches one call and waits for its answer, wherever it runs. For callers without an event
// loop (the command line and its session); never call it from a pool thread.
CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments);

// Whether the command line may run commands that change the machine (--allow-changes).
enum class Changes { kRefuse, kAllow };

// The command line's one gate: like call_and_wait, except that a command the table marks as
// changing the machine is refused, before anything of it runs, unless changes are allowed.
CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments, Changes changes);

// Answers one session request line, {"command":NAME,"args":{...}}, with one line of JSON:
// {"ok":VALUE} or {"error":"TEXT"}. Without `allow_changes`, commands that change the machine are
// refused before anything runs. The line is outside input: its size is the caller's to bound,
// its nesting is bounded here.
std::string answer_request_line(CommandDispatcher& dispatcher, std::string_view line,
                                bool allow_changes);

// The session's answer line for a failure.
std::string session_error_line(std::string_view text);

}  // namespace orvane
