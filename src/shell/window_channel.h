#pragma once

// The private channel between the app's tray process and its window process: one JSON object per
// line, each naming its "kind". Page commands travel as the `session` requests do, with an "id"
// added because answers may come back in any order:
//   window -> tray  {"kind":"command","id":N,"command":NAME,"args":{...}}
//   tray -> window  {"kind":"answer","id":N,"ok":VALUE} or {"kind":"answer","id":N,"error":TEXT}
// Everything else is a short notice or order (see the builders below). Both ends treat the other's
// lines as outside input: bounded, checked, and a bad line answered with a sentence.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/desktop_app.h"

namespace orvane {

// The longest line either end reads; page answers (a scan's file list) stay far below it.
inline constexpr size_t kMaxChannelLineBytes = 8 * 1024 * 1024;
// The most of the page's view state the tray process keeps: it holds the file review's scan too.
inline constexpr size_t kMaxViewStateBytes = 4 * 1024 * 1024;

struct ChannelMessage {
  std::string kind;
  nlohmann::json fields;  // the whole object, "kind" included
};

// One line from the other end, or the sentence that says why it is not a message.
Result<ChannelMessage> parse_channel_line(std::string_view line);

// The line that tells the other end one of its lines was refused, and why.
std::string channel_error_line(std::string_view sentence);

// Tray process -> window process.
// The first line: the facts the page reads at start (platform_facts_json) and the view state the
// page handed over when the last window ended ("null" when none).
std::string start_line(const std::string& facts_json, const std::string& view_state_json,
                       const std::string& report_json = "null");
std::string fit_line(const WindowSize& size);
// "show", "unminimize", "focus", "hide", or "end" (hand over the view state and end, unless a
// dialog is open).
std::string order_line(std::string_view order);
std::string event_line(std::string_view name);
// Place the Quick check-in beside a status item at `anchor` (the window process knows its screen).
std::string place_line(const ScreenArea& anchor);
std::string answer_line(uint64_t id, const CommandAnswer& answer);

// Window process -> tray process.
std::string command_line(uint64_t id, std::string_view command, const std::string& args_json);
std::string request_line(WindowRequest request);
std::string focus_line(bool active);
// The page finished loading ("loaded"), or could not end now ("busy").
std::string notice_line(std::string_view notice);
std::string view_state_line(const std::string& state_json);

// The parts of the messages, read with the same checks on both ends. Each is empty when the
// message lacks the field or holds something else there.
std::optional<uint64_t> message_id(const ChannelMessage& message);
std::optional<WindowSize> message_size(const ChannelMessage& message);
std::optional<ScreenArea> message_anchor(const ChannelMessage& message);
std::optional<WindowRequest> message_request(const ChannelMessage& message);
std::optional<std::string> message_text(const ChannelMessage& message, std::string_view field);
std::optional<bool> message_flag(const ChannelMessage& message, std::string_view field);
// The view state as compact JSON text: an object no larger than kMaxViewStateBytes.
std::optional<std::string> message_view_state(const ChannelMessage& message);

// Runs a "command" message through `handler` and hands the answer line to `send` (from any
// thread, once). A message without a usable id is answered with an error line.
void dispatch_channel_command(const CommandHandler& handler, const ChannelMessage& message,
                              std::function<void(std::string line)> send);

}  // namespace orvane
