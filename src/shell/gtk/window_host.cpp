#include "shell/gtk/window_host.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

#include "platform/process.h"
#include "shell/gtk/main_loop.h"
#include "shell/window_channel.h"
#include "shell/window_program.h"

namespace orvane::gtk {
namespace {

// Long enough for a loaded machine to hand over the view state and end; a window process that
// hangs is not kept for ever, since it holds the web engine's memory.
constexpr guint kEndDeadlineMs = 10'000;

}  // namespace

WindowHost::WindowHost(WindowHostOptions options, CommandHandler handler,
                       WindowRequestHandler on_request)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      on_request_(std::move(on_request)) {
  if (options_.automation) options_.linger = std::chrono::milliseconds(0);
}

WindowHost::~WindowHost() {
  disarm_linger();
  disarm_end_deadline();
  if (child_watch_ != 0) g_source_remove(child_watch_);
  // Closing the channel ends the window process; it is reaped by whoever inherits it.
  channel_.reset();
  if (pid_ > 0) {
    // Not left as a zombie of a process that outlives this object (a test's, a benchmark's).
    ::kill(pid_, SIGTERM);
    g_child_watch_add(
        pid_, +[](GPid, gint, gpointer) {}, nullptr);
  }
}

bool WindowHost::start() {
  if (running()) return true;
  const auto program = find_window_program();
  if (!program) {
    std::cerr << "Orvane could not open its window: " << kWindowProgramName
              << " is missing beside the program.\n";
    return false;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::cerr << "Orvane could not open its window: no channel to it could be made.\n";
    return false;
  }
  std::vector<std::string> arguments{"--channel"};
  if (options_.automation) arguments.emplace_back("--automation");
  auto started = start_with_channel(*program, arguments, ends[1]);
  ::close(ends[1]);
  if (!started) {
    ::close(ends[0]);
    std::cerr << "Orvane could not open its window: " << started.error() << "\n";
    return false;
  }
  pid_ = started.value();
  in_flight_ = std::make_shared<std::atomic<int>>(0);
  shown_ = focused_ = ending_ = false;
  LineChannel::Handlers handlers;
  handlers.on_line = [this](std::string_view line) { on_line(line); };
  handlers.on_too_long = [this] {
    send(channel_error_line("This message is longer than the channel takes, so it was not read."));
  };
  handlers.on_closed = [this] { on_channel_closed(); };
  channel_ = std::make_shared<LineChannel>(ends[0], kMaxChannelLineBytes, std::move(handlers));
  child_watch_ = g_child_watch_add(pid_, on_child_exited, this);
  send(start_line(options_.platform_facts, view_state_,
                  options_.last_report ? options_.last_report() : std::string("null")));
  return true;
}

void WindowHost::send(std::string line) {
  if (ending_) {
    deferred_.push_back(std::move(line));
    return;
  }
  if (channel_) channel_->send(std::move(line));
}

void WindowHost::send_event(std::string_view name) {
  if (running() || ending_) send(event_line(name));
}

Status WindowHost::set_min_size(int width, int height) {
  wanted_.min_width = width;
  wanted_.min_height = height;
  return Done{};
}

Status WindowHost::set_size(int width, int height) {
  wanted_.width = width;
  wanted_.height = height;
  return Done{};
}

Status WindowHost::place_quick_checkin_beside(const ScreenArea& anchor) {
  anchor_ = anchor;
  return Done{};
}

Status WindowHost::show() {
  if (!ending_ && !start()) return Failure{"the window could not be started"};
  disarm_linger();
  if (anchor_) send(place_line(*anchor_));
  anchor_.reset();
  send(fit_line(wanted_));
  send(order_line("show"));
  shown_ = true;
  return Done{};
}

Status WindowHost::unminimize() {
  if (running()) send(order_line("unminimize"));
  return Done{};
}

Status WindowHost::focus() {
  if (running()) send(order_line("focus"));
  return Done{};
}

Status WindowHost::hide() {
  if (!running()) return Done{};
  send(order_line("hide"));
  shown_ = false;
  focused_ = false;
  arm_linger();
  return Done{};
}

void WindowHost::on_line(std::string_view line) {
  auto message = parse_channel_line(line);
  if (!message) {
    send(channel_error_line(message.error()));
    return;
  }
  const std::string& kind = message->kind;
  if (kind == "command") {
    in_flight_->fetch_add(1);
    // Answers may come from a pool thread, after this window (or this host) is gone.
    std::weak_ptr<LineChannel> channel = channel_;
    auto in_flight = in_flight_;
    auto command = message_text(*message, "command").value_or("");
    if (options_.on_command_asked && !command.empty()) options_.on_command_asked(command);
    auto answered = options_.on_command_answered;
    dispatch_channel_command(
        handler_, *message, [channel, in_flight, command, answered](std::string answer) {
          // On the main loop, like every handler here: a pool thread never
          // holds the channel, so it is never the one that ends it.
          on_main_loop([channel, in_flight, command, answered, answer = std::move(answer)] {
            in_flight->fetch_sub(1);
            if (auto open = channel.lock()) open->send(answer);
            if (answered && !command.empty()) answered(command);
          });
        });
  } else if (kind == "request") {
    auto request = message_request(*message);
    if (!request) {
      send(channel_error_line("This request is neither close nor quit."));
    } else if (on_request_) {
      on_request_(*request);
    }
  } else if (kind == "focus") {
    focused_ = message_flag(*message, "active").value_or(false);
  } else if (kind == "loaded") {
    if (options_.on_page_loaded) options_.on_page_loaded();
  } else if (kind == "view") {
    if (auto state = message_view_state(*message)) view_state_ = std::move(*state);
  } else if (kind == "busy") {
    // A dialog is open: ask again after another while.
    ending_ = false;
    disarm_end_deadline();
    auto waiting = std::move(deferred_);
    deferred_.clear();
    for (auto& each : waiting) send(std::move(each));
    if (!shown_) arm_linger();
  } else if (kind != "error") {
    send(channel_error_line("Orvane does not know the message kind " + kind.substr(0, 64) + "."));
  }
}

void WindowHost::on_channel_closed() {
  // The process is going or gone; its exit is noticed by the child watch.
  channel_.reset();
}

void WindowHost::on_child_exited(GPid pid, gint, gpointer self) {
  auto* host = static_cast<WindowHost*>(self);
  g_spawn_close_pid(pid);
  host->child_watch_ = 0;
  host->pid_ = 0;
  host->channel_.reset();
  host->disarm_linger();
  host->disarm_end_deadline();
  host->shown_ = host->focused_ = false;
  host->ending_ = false;
  // What was asked of the window while it ended goes to a new one, if a show was among it.
  auto waiting = std::move(host->deferred_);
  host->deferred_.clear();
  bool shows = false;
  bool shown_last = false;  // the last of show and hide decides whether the new window lingers
  for (const auto& line : waiting) {
    if (line == order_line("show")) shows = shown_last = true;
    if (line == order_line("hide")) shown_last = false;
  }
  if (!shows || !host->start()) return;
  for (auto& line : waiting) host->send(std::move(line));
  host->shown_ = shown_last;
  if (!shown_last) host->arm_linger();
}

void WindowHost::arm_linger() {
  disarm_linger();
  if (options_.linger.count() <= 0) return;
  linger_source_ = g_timeout_add(
      static_cast<guint>(options_.linger.count()),
      +[](gpointer self) -> gboolean {
        auto* host = static_cast<WindowHost*>(self);
        host->linger_source_ = 0;
        host->linger_over();
        return G_SOURCE_REMOVE;
      },
      this);
}

void WindowHost::disarm_linger() {
  if (linger_source_ != 0) g_source_remove(linger_source_);
  linger_source_ = 0;
}

void WindowHost::linger_over() {
  if (!running() || shown_ || ending_) return;
  // A long step (a scan, a run) answers when it ends; the window waits for it.
  if (in_flight_->load() > 0) {
    arm_linger();
    return;
  }
  send(order_line("end"));
  ending_ = true;
  disarm_end_deadline();
  end_deadline_ = g_timeout_add(
      kEndDeadlineMs,
      +[](gpointer self) -> gboolean {
        auto* host = static_cast<WindowHost*>(self);
        host->end_deadline_ = 0;
        // Reaped by the child watch, which also starts a window asked for meanwhile.
        if (host->ending_ && host->pid_ > 0) ::kill(host->pid_, SIGKILL);
        return G_SOURCE_REMOVE;
      },
      this);
}

void WindowHost::disarm_end_deadline() {
  if (end_deadline_ != 0) g_source_remove(end_deadline_);
  end_deadline_ = 0;
}

}  // namespace orvane::gtk
