/*
 * Runs the window side of the app in its own process: it opens a display, names the program, sets
 * the window icon, then serves lines from the tray process over a channel until the channel closes
 * or the window is ended. A "start" line builds the WindowShell and its window from the facts,
 * view state and report it carries. Until then, any line other than start, answer or error gets an
 * error line back. The page's commands go out as numbered command lines and wait in a map until an
 * answer line with the same id returns. An "end" line collects the view state, hands it back and
 * quits the loop, unless the page reports a dialog open.
 */
#include "shell/gtk/window_process.h"

#include <gtk/gtk.h>

#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "shell/embedded_files.h"
#include "shell/gtk/color_scheme_follower.h"
#include "shell/gtk/line_channel.h"
#include "shell/gtk/window_shell.h"
#include "shell/window_channel.h"
#include "util/json_input.h"

namespace orvane::gtk {
namespace {

// The status image is the window's icon too.
void set_window_icon() {
  const auto png = status_image_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  // The icon is set only when both the write and the close succeed; otherwise the default icon
  // stays as it was.
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
  }
  g_object_unref(loader);
}

class WindowProcess {
 public:
  WindowProcess(int channel_fd, bool automation) : automation_(automation) {
    LineChannel::Handlers handlers;
    handlers.on_line = [this](std::string_view line) { on_line(line); };
    handlers.on_too_long = [this] {
      channel_->send(channel_error_line("This message is too long, so it was not read."));
    };
    // The tray process is gone: so is the app, and with it this window.
    handlers.on_closed = [this] { end(); };
    channel_ = std::make_unique<LineChannel>(channel_fd, kMaxChannelLineBytes, std::move(handlers));
    loop_ = g_main_loop_new(nullptr, FALSE);
  }
  // The shell goes first because its callbacks send on the channel; the loop is released last,
  // after nothing can quit it.
  ~WindowProcess() {
    shell_.reset();
    channel_.reset();
    g_main_loop_unref(loop_);
  }
  WindowProcess(const WindowProcess&) = delete;
  WindowProcess& operator=(const WindowProcess&) = delete;

  int run() {
    // The flag covers an end() that came before the loop ran: quitting a loop that is not running
    // would not stop a later run.
    if (!ended_) g_main_loop_run(loop_);
    return 0;
  }

 private:
  void end() {
    ended_ = true;
    g_main_loop_quit(loop_);
  }

  void on_line(std::string_view line) {
    auto message = parse_channel_line(line);
    if (!message) {
      channel_->send(channel_error_line(message.error()));
      return;
    }
    const std::string& kind = message->kind;
    if (kind == "start") {
      start(*message);
    } else if (kind == "answer") {
      answer(*message);
    } else if (kind == "error") {
      std::cerr << "orvane-window: " << message_text(*message, "error").value_or("") << "\n";
    } else if (shell_ == nullptr) {
      channel_->send(channel_error_line("The window has not started yet."));
    } else if (kind == "fit") {
      if (auto size = message_size(*message)) fit_window(shell_->window(), *size);
    } else if (kind == "place") {
      if (auto anchor = message_anchor(*message))
        (void)shell_->window().place_quick_checkin_beside(*anchor);
    } else if (kind == "show") {
      (void)shell_->window().show();
    } else if (kind == "unminimize") {
      (void)shell_->window().unminimize();
    } else if (kind == "focus") {
      (void)shell_->window().focus();
    } else if (kind == "hide") {
      (void)shell_->window().hide();
    } else if (kind == "event") {
      if (auto name = message_text(*message, "name")) (void)shell_->send_event(*name);
    } else if (kind == "end") {
      hand_over_and_end();
    } else {
      channel_->send(channel_error_line("The window does not know the message kind " +
                                        kind.substr(0, 64) + "."));
    }
  }

  void start(const ChannelMessage& message) {
    // A second start line is ignored, so one process holds at most one shell.
    if (shell_ != nullptr) return;
    WindowShellOptions options;
    options.automation = automation_;
    auto facts = message.fields.find("facts");
    if (facts != message.fields.end() && facts->is_object())
      options.platform_facts = facts->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    auto view = message.fields.find("view");
    if (view != message.fields.end() && view->is_object()) options.restored_view = view->dump();
    auto report = message.fields.find("report");
    if (report != message.fields.end() && report->is_object())
      options.last_report = report->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    options.on_page_loaded = [this] { channel_->send(notice_line("loaded")); };
    options.on_focus_changed = [this](bool active) { channel_->send(focus_line(active)); };
    shell_ = std::make_unique<WindowShell>(std::move(options));
    auto handler = [this](std::string_view name, const nlohmann::json& arguments,
                          CommandReply reply) {
      // Pre-increment makes the first id 1; each reply stays in the map until its answer arrives.
      const uint64_t id = ++last_id_;
      waiting_.emplace(id, std::move(reply));
      channel_->send(command_line(
          id, name, arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    };
    auto on_request = [this](WindowRequest request) { channel_->send(request_line(request)); };
    // If the window cannot be created, the loop ends and the process exits.
    if (auto created = shell_->create_window(WindowDefinition{}, handler, on_request); !created) {
      std::cerr << "orvane-window: " << created.error() << "\n";
      end();
    }
  }

  void answer(const ChannelMessage& message) {
    const auto id = message_id(message);
    // A missing or unreadable id takes the same path as an unknown one.
    auto found = id ? waiting_.find(*id) : waiting_.end();
    if (found == waiting_.end()) {
      channel_->send(channel_error_line("This answer is for no call of the page."));
      return;
    }
    CommandReply reply = std::move(found->second);
    waiting_.erase(found);
    auto ok = message.fields.find("ok");
    // Any "ok" field counts as success, even a JSON null; without one, the reply fails with the
    // message's error text or the fixed text.
    if (ok != message.fields.end()) {
      reply(ok->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else {
      reply(Failure{message_text(message, "error").value_or("Orvane answered without a result.")});
    }
  }

  // The page says how it looks; the tray process keeps it for the next window. With a dialog
  // open, the window stays.
  void hand_over_and_end() {
    // With no state, or state that is not a JSON object, the process ends without handing anything
    // over. A true "busy" field sends the busy notice and leaves the window running, and the tray
    // process then waits another linger time before asking again.
    shell_->collect_view_state([this](std::optional<std::string> state) {
      if (state) {
        ParsedJson parsed = parse_bounded_json(*state);
        if (parsed.fault == JsonFault::kNone && parsed.value.is_object()) {
          auto busy = parsed.value.find("busy");
          if (busy != parsed.value.end() && busy->is_boolean() && busy->get<bool>()) {
            channel_->send(notice_line("busy"));
            return;
          }
          channel_->send(view_state_line(
              parsed.value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)));
        }
      }
      end();
    });
  }

  bool automation_;
  bool ended_ = false;
  GMainLoop* loop_ = nullptr;
  std::unique_ptr<LineChannel> channel_;
  std::unique_ptr<WindowShell> shell_;
  uint64_t last_id_ = 0;
  std::map<uint64_t, CommandReply> waiting_;
};

}  // namespace

int run_window_process(int channel_fd, bool automation) {
  // Set before the toolkit starts any thread. Without the DMA-BUF renderer (and with compositing
  // off, in the view's settings) the page looks the same and costs far less memory. A value the
  // caller set stands.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Without a display the process exits with 1 before any channel is read.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "orvane-window: no display could be opened.\n";
    return 1;
  }
  g_set_prgname("orvane");
  g_set_application_name("Orvane");
  set_window_icon();
  // Declared before the process object, so it outlives the whole run and is destroyed after it.
  ColorSchemeFollower color_scheme;
  WindowProcess process(channel_fd, automation);
  return process.run();
}

}  // namespace orvane::gtk
