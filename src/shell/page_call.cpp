#include "shell/page_call.h"

#include "util/json_writer.h"

namespace orvane {
namespace {

constexpr std::string_view kMalformed = "Orvane could not read this call from the page.";

// The deepest nesting of arrays and objects, counted outside strings. Checked before parsing so
// that a hostile message cannot exhaust the parser's stack.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Result<PageCall> parse_page_call(std::string_view message) {
  if (message.size() > kMaxPageCallBytes) {
    return Failure{"This call from the page is too large for Orvane to read."};
  }
  if (nesting_depth(message) > kMaxPageCallDepth) {
    return Failure{"This call from the page is nested too deeply for Orvane to read."};
  }
  auto call = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (call.is_discarded() || !call.is_object()) return Failure{std::string(kMalformed)};
  auto command = call.find("command");
  if (command == call.end() || !command->is_string()) return Failure{std::string(kMalformed)};
  PageCall parsed{command->get<std::string>(), nlohmann::json::object()};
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
