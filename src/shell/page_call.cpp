/*
 * Turns a message the page posts into a PageCall, and wraps a CommandAnswer into the reply text
 * the page receives.
 */
#include "shell/page_call.h"

#include "util/json_input.h"
#include "util/json_writer.h"

namespace orvane {
namespace {

constexpr std::string_view kMalformed = "Orvane could not read this call from the page.";

}  // namespace

Result<PageCall> parse_page_call(std::string_view message) {
  // The size is checked before parsing, so an oversized message is never parsed. Too-deep nesting
  // gets its own sentence, and every other fault shares kMalformed.
  if (message.size() > kMaxPageCallBytes) {
    return Failure{"This call from the page is too large for Orvane to read."};
  }
  auto parsed_json = parse_bounded_json(message);
  if (parsed_json.fault == JsonFault::kTooDeep) {
    return Failure{"This call from the page is nested too deeply for Orvane to read."};
  }
  auto& call = parsed_json.value;
  if (parsed_json.fault != JsonFault::kNone || !call.is_object()) {
    return Failure{std::string(kMalformed)};
  }
  auto command = call.find("command");
  if (command == call.end() || !command->is_string()) return Failure{std::string(kMalformed)};
  PageCall parsed{command->get<std::string>(), nlohmann::json::object()};
  // An "args" of null counts as absent and leaves the empty object. Any other value, even one that
  // is not an object, is kept for the dispatcher.
  if (auto arguments = call.find("args"); arguments != call.end() && !arguments->is_null()) {
    parsed.arguments = std::move(*arguments);
  }
  return parsed;
}

std::string page_reply(const CommandAnswer& answer) {
  if (!answer) return "{\"error\":" + json_quote(answer.error()) + "}";
  return "{\"ok\":" + answer.value() + "}";
}

}  // namespace orvane
