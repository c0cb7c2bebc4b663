#pragma once

// One end of a stream socket carrying lines, on the GLib main loop: lines are read without
// blocking and bounded in length, at most about a megabyte a turn of the loop, and lines to send
// are queued and written as the socket takes them. A peer that leaves four line limits unread is
// taken as stuck: the channel closes. The channel between the tray process and the window
// process uses it on both ends.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::gtk {

class LineChannel {
 public:
  struct Handlers {
    // Each complete line, without its line feed; on the main loop.
    std::function<void(std::string_view line)> on_line;
    // A line longer than the limit was read to its end and dropped.
    std::function<void()> on_too_long;
    // The other end closed, or the socket failed; nothing is read or sent after it.
    std::function<void()> on_closed;
  };

  // Takes `fd` (made non-blocking here) and watches it on the default main context.
  LineChannel(int fd, size_t line_limit, Handlers handlers);
  ~LineChannel();
  LineChannel(const LineChannel&) = delete;
  LineChannel& operator=(const LineChannel&) = delete;

  // Queues `line` and a line feed. May be called from any thread; the main loop writes it.
  void send(std::string line);
  bool open() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace orvane::gtk
