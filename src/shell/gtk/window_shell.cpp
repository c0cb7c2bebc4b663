/*
 * Hosts the single GTK window and its WebKit view, loads the app's start page, and relays calls
 * and events between page and handlers. create_window must run first: it builds the web context,
 * the content manager with the bridge and optional injected scripts, the view and the toplevel,
 * and connects every signal with the shell as data. Page messages are parsed and handed to the
 * command handler, and the answers are routed back through the main loop behind the shared alive_
 * flag. Events sent before the page has loaded wait in unsent_events_. Configure and monitor
 * changes schedule a single idle refit that keeps the frame inside the work area.
 */
#include "shell/gtk/window_shell.h"

#include <string>

#include "shell/gtk/bridge_script.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/x11_checks.h"
#include "shell/page_assets.h"
#include "shell/page_call.h"
#include "shell/platform_script.h"
#include "shell/window_control.h"

namespace orvane::gtk {
namespace {

// renderer_restarts_ only ever grows, so this caps reloads over the shell's whole life: crashes
// one to three reload the page, and the fourth and later leave it as it is.
constexpr int kMaxRendererRestarts = 3;

bool is_own_address(const char* uri) {
  const std::string_view address = uri != nullptr ? uri : "";
  return address.starts_with("orvane://app/");
}

}  // namespace

// One reply on its way from a worker thread to the main loop.
struct WindowShell::Pending {
  // Kept so the main-loop closure can call answer; it is used only after alive has been checked.
  WindowShell* shell;
  // A copy of the shell's alive_, which the worker can still read after the shell is gone.
  std::shared_ptr<bool> alive;
  // Holds the reference taken in on_script_message; answer releases it.
  WebKitScriptMessageReply* reply;
  // Holds a placeholder until the handler's callback stores the real answer.
  CommandAnswer result;
};

WindowShell::WindowShell(WindowShellOptions options) : options_(std::move(options)) {
  // Built on the default main context and not yet running; run() enters it.
  loop_ = g_main_loop_new(nullptr, FALSE);
}

WindowShell::~WindowShell() {
  *alive_ = false;
  // An idle refit still pending would otherwise run with a freed `this`.
  if (refit_source_ != 0) g_source_remove(refit_source_);
  // Removes every default-screen handler connected with this shell as data, so no monitors-changed
  // signal reaches the freed object.
  g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
  // The view is a child of the window and goes with it. The destroy signal still reaches
  // on_window_destroyed, which nulls the pointers and quits the loop.
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
  if (js_ != nullptr) g_object_unref(js_);
  if (content_ != nullptr) g_object_unref(content_);
  if (context_ != nullptr) g_object_unref(context_);
  g_main_loop_unref(loop_);
}

Status WindowShell::create_window(const WindowDefinition& definition, CommandHandler handler,
                                  WindowRequestHandler on_request) {
  // Stored first, because the signals connected below can call them once the page loads.
  handler_ = std::move(handler);
  on_request_ = std::move(on_request);
  window_label_ = std::string(definition.label);

  auto context = create_web_context(options_.automation);
  if (!context) return Failure{context.error()};
  context_ = context.value();
  if (options_.automation) {
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // Every script is added before the view exists, so each one is injected on the very first load.
  // The bridge script comes first so the later scripts can rely on it.
  content_ = webkit_user_content_manager_new();
  add_user_script(std::string(kBridgeScript));
  if (!options_.platform_facts.empty()) add_user_script(platform_script(options_.platform_facts));
  if (!options_.restored_view.empty())
    add_user_script(restored_view_script(options_.restored_view));
  if (!options_.last_report.empty()) add_user_script(last_report_script(options_.last_report));
  // Connected before the channel is registered so the page's first message already has a handler.
  // A failed registration returns before any view or window exists.
  g_signal_connect(content_, "script-message-with-reply-received::orvane",
                   G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content_, kBridgeChannel, nullptr)) {
    return Failure{"the page bridge could not be registered"};
  }
  // Used only to build the string values that answer returns to the page.
  js_ = jsc_context_new();

  // The context, content manager, settings and automation flag are construction properties, so
  // they are set here in one call.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, "settings",
                                       create_web_settings(), "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Only the page's own controls get a context menu; "Reload" or "Back" would lose its state.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer) -> gboolean {
                     // Returning TRUE suppresses the menu, so it appears only over editable fields
                     // and selections, where copy and paste are useful.
                     return !webkit_hit_test_result_context_is_editable(hit) &&
                            !webkit_hit_test_result_context_is_selection(hit);
                   }),
                   nullptr);
  // A page whose renderer died would stay blank; load it again, a few times at most.
  g_signal_connect(
      view_, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
        auto* shell = static_cast<WindowShell*>(self);
        // The counter is incremented before the check, so it reaches 4 on the fourth crash and the
        // reload is skipped.
        if (++shell->renderer_restarts_ > kMaxRendererRestarts) return;
        webkit_web_view_load_uri(view, std::string(kPageStartAddress).c_str());
      }),
      this);
  // Closing from the page (window.close) closes the app window like its title bar does.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     auto* shell = static_cast<WindowShell*>(self);
                     // With no request handler a close from the page does nothing.
                     if (shell->on_request_) shell->on_request_(WindowRequest::kClose);
                   }),
                   this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(definition.title).c_str());
  gtk_window_set_role(window_, window_label_.c_str());
  // The default size only affects the first show; later sizes come from set_size.
  gtk_window_set_default_size(window_, definition.width, definition.height);
  (void)set_min_size(definition.min_width, definition.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // A destroyed window ends the loop; a delete request becomes a close request instead.
  g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroyed), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "notify::is-active",
                   G_CALLBACK(+[](GObject* window, GParamSpec*, gpointer self) {
                     auto* shell = static_cast<WindowShell*>(self);
                     if (!shell->options_.on_focus_changed) return;
                     // A hidden window always reports false, even when GTK still marks it active.
                     shell->options_.on_focus_changed(gtk_widget_get_visible(GTK_WIDGET(window)) &&
                                                      gtk_window_is_active(GTK_WINDOW(window)));
                   }),
                   this);
  g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(window_)), "monitors-changed",
                   G_CALLBACK(on_monitors_changed), this);
  // Overwrites the minimums set_min_size just stored with the same values and adds the size; these
  // are what a refit cuts down to the work area.
  wanted_ = {definition.min_width, definition.min_height, definition.width, definition.height};
  add_shortcuts();
  // Otherwise the window stays hidden until the tray process orders show().
  if (definition.visible) gtk_widget_show(GTK_WIDGET(window_));

  // Loaded last so the load-changed, policy and message handlers are already in place.
  webkit_web_view_load_uri(view_, std::string(kPageStartAddress).c_str());
  return Done{};
}

void WindowShell::run() {
  g_main_loop_run(loop_);
}

void WindowShell::quit() {
  g_main_loop_quit(loop_);
}

AppWindow* WindowShell::find_window(std::string_view label) {
  // With one window, only a matching label on a window that still exists finds it.
  return window_ != nullptr && label == window_label_ ? this : nullptr;
}

Status WindowShell::send_event(std::string_view name) {
  // Off the main thread the call is reposted with a copy of the name and the alive flag. The
  // caller gets Done at once, and the reposted call's status is discarded.
  if (!on_main_thread()) {
    // Progress of work on a worker thread: the main loop alone may touch the page.
    on_main_loop([shell = this, alive = alive_, name = std::string(name)] {
      if (*alive) (void)shell->send_event(name);
    });
    return Done{};
  }
  // view_ is nulled by on_window_destroyed.
  if (view_ == nullptr) return Failure{"the page is gone"};
  // The page registers its listeners while it loads; events wait for it.
  if (!page_loaded_) {
    // Queued in order; on_load_changed flushes the queue once loading finishes.
    unsent_events_.emplace_back(name);
    return Done{};
  }
  emit(std::string(name));
  return Done{};
}

void WindowShell::collect_view_state(std::function<void(std::optional<std::string>)> done) {
  // Answers nothing at once when the page is missing, still loading or not the app's own page.
  if (view_ == nullptr || !page_loaded_ || !showing_own_page()) {
    done(std::nullopt);
    return;
  }
  // Carries the callback across the async call. The completion callback owns it, and the
  // unique_ptr frees it on every path.
  struct Carried {
    std::shared_ptr<bool> alive;
    std::function<void(std::optional<std::string>)> done;
  };
  // No arguments are passed and -1 marks a nul-terminated function body. The result arrives later
  // on the main loop.
  webkit_web_view_call_async_javascript_function(
      view_, kViewStateFunction, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Carried> carried(static_cast<Carried*>(data));
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        std::optional<std::string> state;
        // Undefined, objects or a failed call all give nullopt; only a string result is kept.
        if (value != nullptr && jsc_value_is_string(value)) {
          char* text = jsc_value_to_string(value);
          if (text != nullptr) state = std::string(text);
          g_free(text);
        }
        if (value != nullptr) g_object_unref(value);
        // If the shell is gone by now, done is never called.
        if (*carried->alive) carried->done(std::move(state));
      },
      new Carried{alive_, std::move(done)});
}

void WindowShell::emit(const std::string& name) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The name is passed as a named argument, never spliced into script text, so any characters in
  // it stay data.
  g_variant_dict_insert(&arguments, "name", "s", name.c_str());
  // No completion callback is given: the event is fire-and-forget, and the call takes the floating
  // dictionary variant.
  webkit_web_view_call_async_javascript_function(view_, kEmitEventFunction, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

Status WindowShell::set_min_size(int width, int height) {
  wanted_.min_width = width;
  wanted_.min_height = height;
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  // Only the minimum hint is set, and it is recorded in wanted_ for later refits.
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  return Done{};
}

Status WindowShell::set_size(int width, int height) {
  wanted_.width = width;
  wanted_.height = height;
  gtk_window_resize(window_, width, height);
  return Done{};
}

namespace {

// The X11 window of a mapped toplevel; positions and frames are known only there.
GdkWindow* placed_window(GtkWindow* window) {
  // An unmapped window has no screen position, and off X11 the position is unknown; both give
  // null, so callers get nullopt.
  if (window == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) return nullptr;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!on_x11(gdk)) return nullptr;
  return gdk;
}

}  // namespace

// Returns zero extents when no window manager runs, and nullopt whenever the frame is unknown.
std::optional<FrameExtents> WindowShell::frame_extents() {
  // Without a window manager nothing is drawn around the window.
  if (x11_without_window_manager(gtk_widget_get_screen(GTK_WIDGET(window_)))) {
    return FrameExtents{};
  }
  GdkWindow* gdk = placed_window(window_);
  if (gdk == nullptr) return std::nullopt;
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk, &outer);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int width = gdk_window_get_width(gdk);
  const int height = gdk_window_get_height(gdk);
  // For example, origin (100,60) with a client size of 800x600 inside an outer rectangle of
  // (95,30,810,635) gives left 5, right 810+95-100-800=5, top 30 and bottom 635+30-60-600=5.
  FrameExtents extents{x - outer.x, outer.x + outer.width - x - width, y - outer.y,
                       outer.y + outer.height - y - height};
  // Before the window manager has framed the window the frame is the window itself.
  if (extents.left < 0 || extents.right < 0 || extents.top < 0 || extents.bottom < 0) {
    return std::nullopt;
  }
  // All-zero extents also mean the frame has not been drawn yet. Only the no-window-manager case
  // above returns zeros on purpose.
  if (extents.left + extents.right + extents.top + extents.bottom == 0) return std::nullopt;
  return extents;
}

std::optional<ScreenArea> WindowShell::frame() {
  GdkWindow* gdk = placed_window(window_);
  if (gdk == nullptr) return std::nullopt;
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk, &outer);
  // The outer rectangle includes the window manager's decorations, in root coordinates.
  return ScreenArea{outer.x, outer.y, outer.width, outer.height};
}

Status WindowShell::move(int x, int y) {
  // With the default (north-west) gravity this places the frame's top left corner.
  gtk_window_move(window_, x, y);
  return Done{};
}

void WindowShell::refit_soon() {
  // Coalesces every configure and monitor change into one pending idle run.
  if (refit_source_ != 0 || window_ == nullptr) return;
  refit_source_ = g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* shell = static_cast<WindowShell*>(self);
        // Cleared before refitting, so the configure events the refit itself causes can schedule
        // another run.
        shell->refit_source_ = 0;
        if (shell->window_ == nullptr) return G_SOURCE_REMOVE;
        // A window manager that keeps the frame where it was, outside, answers every refit with
        // the same frame: one try per frame and work area, so the refits cannot go round for ever.
        const auto frame = shell->frame();
        const auto area = shell->work_area();
        const auto same = [](const std::optional<ScreenArea>& a,
                             const std::optional<ScreenArea>& b) {
          return a.has_value() == b.has_value() &&
                 (!a ||
                  (a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height));
        };
        // Skips the refit only when the last one succeeded and neither the frame nor the work area
        // has moved since.
        if (shell->refitted_ && same(frame, shell->refitted_frame_) &&
            same(area, shell->refitted_area_)) {
          return G_SOURCE_REMOVE;
        }
        // The starting frame and area are recorded only when keep_window_inside reports true;
        // otherwise the next run tries again.
        if (keep_window_inside(*shell, shell->wanted_)) {
          shell->refitted_ = true;
          shell->refitted_frame_ = frame;
          shell->refitted_area_ = area;
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean WindowShell::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WindowShell*>(self)->refit_soon();
  // FALSE lets GTK finish handling the configure event.
  return FALSE;
}

void WindowShell::on_monitors_changed(GdkScreen*, gpointer self) {
  static_cast<WindowShell*>(self)->refit_soon();
}

Status WindowShell::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return Done{};
}

Status WindowShell::unminimize() {
  gtk_window_deiconify(window_);
  return Done{};
}

Status WindowShell::focus() {
  // Present shows, raises and focuses the window.
  gtk_window_present(window_);
  return Done{};
}

Status WindowShell::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return Done{};
}

std::optional<ScreenArea> WindowShell::work_area() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window_));
  // Uses the monitor under the realized window, the primary monitor before realization, and the
  // first monitor if neither is found. The result is nullopt only when there are no monitors.
  GdkMonitor* monitor = shown != nullptr ? gdk_display_get_monitor_at_window(display, shown)
                                         : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return ScreenArea{area.x, area.y, area.width, area.height};
}

void WindowShell::add_user_script(const std::string& source) {
  // The pattern list is null-terminated and limits every injected script to the app's own page.
  const char* const own_page[] = {"orvane://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_page, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  // The content manager keeps its own reference.
  webkit_user_script_unref(script);
}

// The window's accelerators run before the page sees the key, so they work wherever focus is.
void WindowShell::add_shortcuts() {
  GtkAccelGroup* group = gtk_accel_group_new();
  using Carried = std::pair<WindowShell*, WindowRequest>;
  for (const WindowShortcut& shortcut : kWindowShortcuts) {
    // Each closure owns a heap pair of shell and request, which its finalize notifier deletes when
    // the accelerator group drops the closure.
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(
            +[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
              const auto* carried = static_cast<Carried*>(data);
              if (carried->first->on_request_) carried->first->on_request_(carried->second);
              // TRUE consumes the key, so the page never sees the shortcut.
              return TRUE;
            }),
        new Carried(this, shortcut.request),
        +[](gpointer data, GClosure*) { delete static_cast<Carried*>(data); });
    // Each shortcut is Control plus its letter, converted from Unicode to a GDK keyval.
    gtk_accel_group_connect(group, gdk_unicode_to_keyval(static_cast<guint32>(shortcut.letter)),
                            GDK_CONTROL_MASK, GtkAccelFlags(0), closure);
  }
  gtk_window_add_accel_group(window_, group);
  // The window now holds the group.
  g_object_unref(group);
}

// Without a request handler it returns FALSE, so GTK destroys the window, which ends the loop
// through on_window_destroyed.
gboolean WindowShell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  if (shell->on_request_) shell->on_request_(WindowRequest::kClose);
  // The window is kept: it is hidden, or the loop ends and the shell takes it down.
  return shell->on_request_ ? TRUE : FALSE;
}

bool WindowShell::showing_own_page() const {
  // Judged by the view's current URI, so a page that navigated elsewhere is no longer trusted.
  return view_ != nullptr && is_own_address(webkit_web_view_get_uri(view_));
}

gboolean WindowShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  // Referenced once here, and every path below ends in answer, which releases it once.
  webkit_script_message_reply_ref(reply);
  if (!shell->showing_own_page()) {
    shell->answer(reply, Failure{"Orvane answers only its own page."});
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    shell->answer(reply, Failure{"Orvane could not read this call from the page."});
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  // A null text becomes empty, which parse_page_call rejects with its own error.
  auto call = parse_page_call(text != nullptr ? text : "");
  g_free(text);
  if (!call) {
    shell->answer(reply, Failure{call.error()});
    return TRUE;
  }
  // Shared so the handler's callback and the main-loop closure use one record whatever thread
  // answers.
  auto pending = std::make_shared<Pending>(Pending{shell, shell->alive_, reply, Failure{""}});
  shell->handler_(call.value().command, call.value().arguments, [pending](CommandAnswer result) {
    pending->result = std::move(result);
    // From a worker the answer goes through the main loop, which alone may touch the page.
    in_main_loop([pending] {
      // The alive check keeps a reply finishing after the shell from touching it.
      if (*pending->alive) pending->shell->answer(pending->reply, pending->result);
    });
  });
  return TRUE;
}

void WindowShell::answer(WebKitScriptMessageReply* reply, const CommandAnswer& result) {
  // The answer travels as a string and is parsed by the bridge: data, never script.
  const std::string envelope = page_reply(result);
  // The string lives in js_, the context created only for these replies.
  JSCValue* value = jsc_value_new_string(js_, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply);
}

void WindowShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  // A new load, such as a reload after a renderer crash, makes events queue again.
  if (event == WEBKIT_LOAD_STARTED) shell->page_loaded_ = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  shell->page_loaded_ = true;
  // Flushed in order before on_page_loaded runs, so the page already has the waiting events by
  // then.
  while (!shell->unsent_events_.empty()) {
    shell->emit(shell->unsent_events_.front());
    shell->unsent_events_.pop_front();
  }
  if (shell->options_.on_page_loaded) shell->options_.on_page_loaded();
}

gboolean WindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves response decisions to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default suits
  // The window shows the app's own page and nothing else; new windows are never opened.
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(navigation));
  // Only navigation to the app's own address is used. New-window requests and links elsewhere,
  // such as an https address, are ignored.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_own_address(webkit_uri_request_get_uri(request))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void WindowShell::on_window_destroyed(GtkWidget*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  // GTK has destroyed both widgets; the nulls let later checks and the destructor skip them.
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  // The only window is gone, so the app ends.
  g_main_loop_quit(shell->loop_);
}

void WindowShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self) {
  // The name and version are handed to the automation session so the driver can identify the app.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Orvane");
  webkit_application_info_set_version(info, 0, 2, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver gets the app's own window, already showing the page.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                     // The driver is given the existing view, which already shows the page,
                     // instead of a new one.
                     return static_cast<WindowShell*>(shell)->view_;
                   }),
                   self);
}

}  // namespace orvane::gtk
