/*
 * Encodes and decodes the one-object JSON lines exchanged with the window process. Most outgoing
 * lines are built by with_kind, which sets a "kind" field on an object. The answer, command and
 * view lines are assembled by hand, because they splice in JSON text that is already encoded.
 * Incoming lines go through parse_channel_line, after which the message_* readers pull out typed,
 * range-checked fields and give nothing for any field that is missing or malformed.
 * dispatch_channel_command joins the two directions: it reads a command message, runs it through
 * the handler and sends back an answer line that carries the same id.
 */
#include "shell/window_channel.h"

#include "util/json_input.h"
#include "util/json_writer.h"

namespace orvane {
namespace {

// Ids are counted up from 1 by the window process; anything a JavaScript number holds exactly.
constexpr uint64_t kMaxId = (uint64_t{1} << 53) - 1;
// Bounds widths, heights and coordinates, so every accepted value fits in an int; coordinates may
// go the same distance below zero.
constexpr int kMaxWindowSide = 100'000;

std::string with_kind(std::string_view kind, nlohmann::json fields = nlohmann::json::object()) {
  // Set last, so any "kind" already in fields is overwritten.
  fields["kind"] = kind;
  // Non-ASCII text stays unescaped, and invalid UTF-8 is replaced instead of causing a throw.
  return fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<int> side(const nlohmann::json& fields, const char* name) {
  auto found = fields.find(name);
  // Only integers count: 12.0 and "12" are refused, and so are -1 and 100001.
  if (found == fields.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<int64_t>();
  if (value < 0 || value > kMaxWindowSide) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> coordinate(const nlohmann::json& fields, const char* name) {
  auto found = fields.find(name);
  if (found == fields.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<int64_t>();
  if (value < -kMaxWindowSide || value > kMaxWindowSide) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

Result<ChannelMessage> parse_channel_line(std::string_view line) {
  // The length is checked before parsing, so an oversized line is never parsed.
  if (line.size() > kMaxChannelLineBytes)
    return Failure{"This message is too long, so it was not read."};
  ParsedJson parsed = parse_bounded_json(line);
  if (parsed.fault == JsonFault::kTooDeep) {
    return Failure{"This message nests deeper than " + std::to_string(kMaxJsonDepth) + " levels."};
  }
  if (parsed.fault != JsonFault::kNone) return Failure{"This message is not valid JSON."};
  if (!parsed.value.is_object()) return Failure{"This message is not a JSON object."};
  auto kind = parsed.value.find("kind");
  if (kind == parsed.value.end() || !kind->is_string()) {
    return Failure{"This message does not say its kind."};
  }
  ChannelMessage message;
  message.kind = kind->get<std::string>();
  message.fields = std::move(parsed.value);
  return message;
}

std::string channel_error_line(std::string_view sentence) {
  return with_kind("error", {{"error", sentence}});
}

std::string start_line(const std::string& facts_json, const std::string& view_state_json,
                       const std::string& report_json) {
  nlohmann::json fields;
  // With exceptions turned off, bad text parses to a discarded value, which the lines below
  // replace: facts fall back to an empty object and view to null.
  fields["facts"] = nlohmann::json::parse(facts_json, nullptr, false);
  fields["view"] = nlohmann::json::parse(view_state_json, nullptr, false);
  fields["report"] = nlohmann::json::parse(report_json, nullptr, false);
  if (fields["facts"].is_discarded()) fields["facts"] = nlohmann::json::object();
  if (fields["view"].is_discarded()) fields["view"] = nullptr;
  // The report must be an object; valid JSON such as an array or a number also becomes null.
  if (!fields["report"].is_object()) fields["report"] = nullptr;
  return with_kind("start", std::move(fields));
}

std::string fit_line(const WindowSize& size) {
  return with_kind("fit", {{"minWidth", size.min_width},
                           {"minHeight", size.min_height},
                           {"width", size.width},
                           {"height", size.height}});
}

std::string order_line(std::string_view order) {
  return with_kind(order);
}

std::string place_line(const ScreenArea& anchor) {
  return with_kind(
      "place",
      {{"x", anchor.x}, {"y", anchor.y}, {"width", anchor.width}, {"height", anchor.height}});
}

std::string event_line(std::string_view name) {
  return with_kind("event", {{"name", name}});
}

std::string answer_line(uint64_t id, const CommandAnswer& answer) {
  // The answer is JSON text made by the commands; it is copied in as it stands.
  if (!answer) {
    return "{\"kind\":\"answer\",\"id\":" + std::to_string(id) +
           ",\"error\":" + json_quote(answer.error()) + "}";
  }
  return "{\"kind\":\"answer\",\"id\":" + std::to_string(id) + ",\"ok\":" + answer.value() + "}";
}

std::string command_line(uint64_t id, std::string_view command, const std::string& args_json) {
  // args_json is inserted as it stands, so it must already be JSON text; only the command name is
  // quoted.
  return "{\"kind\":\"command\",\"id\":" + std::to_string(id) +
         ",\"command\":" + json_quote(command) + ",\"args\":" + args_json + "}";
}

std::string request_line(WindowRequest request) {
  // Any request other than kQuit is written as "close".
  return with_kind("request", {{"request", request == WindowRequest::kQuit ? "quit" : "close"}});
}

std::string focus_line(bool active) {
  return with_kind("focus", {{"active", active}});
}

std::string notice_line(std::string_view notice) {
  return with_kind(notice);
}

std::string view_state_line(const std::string& state_json) {
  // state_json is inserted as it stands and must already be JSON text.
  return "{\"kind\":\"view\",\"state\":" + state_json + "}";
}

std::optional<uint64_t> message_id(const ChannelMessage& message) {
  auto found = message.fields.find("id");
  // nlohmann::json stores non-negative integers read from text as unsigned, so negatives and
  // fractions fail this test.
  if (found == message.fields.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto id = found->get<uint64_t>();
  // Zero and anything above 2^53 - 1 are refused, so an id of 9007199254740992 comes back as
  // nullopt.
  if (id == 0 || id > kMaxId) return std::nullopt;
  return id;
}

std::optional<WindowSize> message_size(const ChannelMessage& message) {
  auto min_width = side(message.fields, "minWidth");
  auto min_height = side(message.fields, "minHeight");
  auto width = side(message.fields, "width");
  auto height = side(message.fields, "height");
  // All four fields must be present and in range; one bad field drops the whole size.
  if (!min_width || !min_height || !width || !height) return std::nullopt;
  return WindowSize{*min_width, *min_height, *width, *height};
}

std::optional<ScreenArea> message_anchor(const ChannelMessage& message) {
  // A point may lie left of or above the first monitor.
  auto x = coordinate(message.fields, "x");
  auto y = coordinate(message.fields, "y");
  // Width and height go through side, so unlike x and y they cannot be negative.
  auto width = side(message.fields, "width");
  auto height = side(message.fields, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenArea{*x, *y, *width, *height};
}

std::optional<WindowRequest> message_request(const ChannelMessage& message) {
  // A missing or non-string field gives nullopt, which matches neither word.
  auto text = message_text(message, "request");
  if (text == "close") return WindowRequest::kClose;
  if (text == "quit") return WindowRequest::kQuit;
  return std::nullopt;
}

std::optional<std::string> message_text(const ChannelMessage& message, std::string_view field) {
  auto found = message.fields.find(field);
  if (found == message.fields.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<bool> message_flag(const ChannelMessage& message, std::string_view field) {
  auto found = message.fields.find(field);
  if (found == message.fields.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<std::string> message_view_state(const ChannelMessage& message) {
  auto found = message.fields.find("state");
  if (found == message.fields.end() || !found->is_object()) return std::nullopt;
  // Non-ASCII is escaped here, so the size limit applies to the escaped text that is returned.
  std::string text = found->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // A state that is too large is dropped whole, not cut short.
  if (text.size() > kMaxViewStateBytes) return std::nullopt;
  return text;
}

void dispatch_channel_command(const CommandHandler& handler, const ChannelMessage& message,
                              std::function<void(std::string line)> send) {
  const auto id = message_id(message);
  // Without a usable id no answer can be matched to the call, so the failure goes out as a general
  // error line.
  if (!id) {
    send(channel_error_line("This command has no usable id, so it was not run."));
    return;
  }
  const auto name = message_text(message, "command");
  if (!name) {
    // From here on the id is known, so each failure is sent as an answer to that id.
    send(answer_line(*id, Failure{"This command has no name, so it was not run."}));
    return;
  }
  auto args = message.fields.find("args");
  // A missing "args" becomes an empty object. Unlike a page call, an "args" of null is passed on
  // as null.
  const nlohmann::json no_arguments = nlohmann::json::object();
  // The reply callback holds the id and send by value, so it stays usable after this function
  // returns.
  handler(
      *name, args == message.fields.end() ? no_arguments : *args,
      [id = *id, send = std::move(send)](CommandAnswer answer) { send(answer_line(id, answer)); });
}

}  // namespace orvane
