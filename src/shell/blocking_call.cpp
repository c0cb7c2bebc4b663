#include "shell/blocking_call.h"

#include <future>
#include <memory>

#include "util/json_writer.h"

namespace orvane {

CommandAnswer call_and_wait(CommandDispatcher& dispatcher, std::string_view name,
                            const nlohmann::json& arguments) {
  auto answer = std::make_shared<std::promise<CommandAnswer>>();
  auto future = answer->get_future();
  dispatcher.dispatch(name, arguments,
                      [answer](CommandAnswer result) { answer->set_value(std::move(result)); });
  return future.get();
}

namespace {

std::string error_line(std::string_view text) {
  return "{\"error\":" + json_quote(text) + "}";
}

}  // namespace

std::string answer_request_line(CommandDispatcher& dispatcher, std::string_view line,
                                bool allow_changes) {
  auto request = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded()) {
    return error_line("This request is not valid JSON; send {\"command\":NAME,\"args\":{...}}.");
  }
  if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
    return error_line("This request has no command name; send {\"command\":NAME,\"args\":{...}}.");
  }
  const std::string name = request["command"].get<std::string>();
  const nlohmann::json arguments =
      request.contains("args") ? request["args"] : nlohmann::json::object();
  if (!allow_changes && command_changes_machine(name)) {
    return error_line("This session does not allow changes, so " + name +
                      " was not run; start the session with --allow-changes to allow it.");
  }
  auto answer = call_and_wait(dispatcher, name, arguments);
  if (!answer) return error_line(answer.error());
  return "{\"ok\":" + answer.value() + "}";
}

}  // namespace orvane
