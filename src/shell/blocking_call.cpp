/*
 * Turns the dispatcher's callback-style commands into blocking calls, and answers one JSON request
 * line with one JSON reply line. call_and_wait gives the dispatcher a callback that fulfils a
 * shared promise, then waits on its future. answer_request_line parses and checks the request,
 * applies the change guard, and wraps the answer as {"ok":…} or {"error":…}.
 */
#include "shell/blocking_call.h"

#include <future>
#include <memory>

#include "util/json_input.h"
#include "util/json_writer.h"

namespace orvane {

CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments) {
  // Shared so the promise outlives this frame if the dispatcher keeps the callback. The callback
  // must be called exactly once: get() blocks until it is, and a second set_value throws.
  auto answer = std::make_shared<std::promise<CommandAnswer>>();
  auto future = answer->get_future();
  dispatcher.dispatch(name, arguments,
                      [answer](CommandAnswer result) { answer->set_value(std::move(result)); });
  return future.get();
}

CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments, Changes changes) {
  // The command is refused before dispatch, so one that changes the machine is never started
  // without --allow-changes.
  if (changes == Changes::kRefuse && command_changes_machine(name)) {
    return Failure{std::string(name) +
                   " changes the machine, so it was not run; add --allow-changes to run it."};
  }
  return call_and_wait(dispatcher, name, arguments);
}

std::string session_error_line(std::string_view text) {
  // json_quote escapes the text, so a message holding quotes still gives valid JSON.
  return "{\"error\":" + json_quote(text) + "}";
}

std::string answer_request_line(CommandDispatcher& dispatcher, std::string_view line,
                                bool allow_changes) {
  ParsedJson request = parse_bounded_json(line);
  // The depth fault is checked before the general one so it gets its own sentence.
  if (request.fault == JsonFault::kTooDeep) {
    return session_error_line("This request nests deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels; send {\"command\":NAME,\"args\":{...}}.");
  }
  if (request.fault != JsonFault::kNone) {
    return session_error_line(
        "This request is not valid JSON; send {\"command\":NAME,\"args\":{...}}.");
  }
  const nlohmann::json& fields = request.value;
  // A request that is not an object, such as an array, is treated as having no command name.
  auto command = fields.is_object() ? fields.find("command") : fields.end();
  if (command == fields.end() || !command->is_string()) {
    return session_error_line(
        "This request has no command name; send {\"command\":NAME,\"args\":{...}}.");
  }
  // Only reached with an object. A missing args becomes an empty object; an args of any other type
  // is passed on as it is, for the command to judge.
  auto args = fields.find("args");
  const nlohmann::json no_arguments = nlohmann::json::object();
  auto answer = call_and_wait(dispatcher, command->get_ref<const std::string&>(),
                              args == fields.end() ? no_arguments : *args,
                              allow_changes ? Changes::kAllow : Changes::kRefuse);
  if (!answer) return session_error_line(answer.error());
  // answer.value() is spliced in unquoted, so it must already be JSON text.
  return "{\"ok\":" + answer.value() + "}";
}

}  // namespace orvane
