/*
 * Implements the tray process's ShellPlatform on GTK 3, and set-up runs in a fixed order.
 * create_menu_item makes loose items, each tagged with its id. build_menu then places them in one
 * menu in the given order, and decode_status_image turns the PNG into a pixbuf. create_status_item
 * needs both: it connects each tagged item's activation to the definition's handler and hands the
 * menu, image and PNG to the tray item. run blocks in the main loop until exit quits it, and
 * send_event moves calls from worker threads onto that loop, guarded by a shared flag that the
 * destructor clears.
 */
#include "shell/gtk/gtk_shell.h"

#include <string>

#include "shell/gtk/main_loop.h"
#include "shell/gtk/tray_host_watcher.h"
#include "shell/window_control.h"

namespace orvane::gtk {
namespace {

// Key under which each menu item keeps a heap copy of its id, freed together with the item.
constexpr const char* kMenuIdKey = "orvane-menu-id";

using MenuHandler = std::function<void(std::string_view)>;

// create_status_item connects this only to items carrying the key, so id is never null here.
void on_menu_item_activated(GtkMenuItem* item, gpointer handler) {
  const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
  (*static_cast<MenuHandler*>(handler))(*id);
}

// Destroy notify for the signal connection: frees that item's own copy of the menu handler.
void delete_menu_handler(gpointer handler, GClosure*) {
  delete static_cast<MenuHandler*>(handler);
}

// Takes ownership of error and frees it after copying the message, so callers must not free it
// again.
std::string error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

GtkShell::GtkShell(ShellOptions options) : options_(std::move(options)) {
  loop_ = g_main_loop_new(nullptr, FALSE);
}

GtkShell::~GtkShell() {
  *alive_ = false;
  // The tray item was given the menu and image pointers, so it is reset before those are released.
  window_.reset();
  tray_.reset();
  if (menu_ != nullptr) {
    // Destroying the menu detaches its items; the unref then drops the reference that build_menu
    // took with g_object_ref_sink.
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
  }
  if (status_image_ != nullptr) g_object_unref(status_image_);
  g_main_loop_unref(loop_);
}

Status GtkShell::create_window(const WindowDefinition& definition, CommandHandler handler,
                               WindowRequestHandler on_request) {
  window_label_ = std::string(definition.label);
  WindowHostOptions host;
  host.automation = options_.automation;
  host.platform_facts = options_.platform_facts;
  host.linger = options_.window_linger;
  host.last_report = options_.last_report;
  host.on_page_loaded = options_.on_page_loaded;
  host.on_command_asked = options_.on_command_asked;
  host.on_command_answered = options_.on_command_answered;
  window_ =
      std::make_unique<WindowHost>(std::move(host), std::move(handler), std::move(on_request));
  // A driven app has its window from the start, as the driver expects.
  if (options_.automation && !window_->start()) return Failure{"the window could not be started"};
  return Done{};
}

Status GtkShell::create_menu_item(std::string_view id, std::string_view text) {
  GtkWidget* item = gtk_menu_item_new_with_label(std::string(text).c_str());
  if (item == nullptr) return Failure{"Could not create the menu item " + std::string(text) + "."};
  // Sinks the floating reference, so the shell owns the item until build_menu moves it into the
  // menu.
  g_object_ref_sink(item);
  auto* key = new std::string(id);
  g_object_set_data_full(
      G_OBJECT(item), kMenuIdKey, key,
      +[](gpointer data) { delete static_cast<std::string*>(data); });
  // A repeated id replaces the earlier entry, so the last text given for an id is the one the menu
  // can take.
  menu_items_.insert_or_assign(std::string(id), item);
  return Done{};
}

Status GtkShell::build_menu(std::span<const std::string_view> item_ids) {
  menu_ = GTK_MENU(g_object_ref_sink(gtk_menu_new()));
  for (std::string_view id : item_ids) {
    // An empty id stands for a separator, e.g. {"open", "", "quit"} gives two items with a line
    // between them.
    if (id.empty()) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
      continue;
    }
    auto found = menu_items_.find(id);
    // Returning here leaves the menu partly built, with the remaining items still in menu_items_.
    if (found == menu_items_.end()) {
      return Failure{"Could not build the menu: it has no item " + std::string(id) + "."};
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), found->second);
    g_object_unref(found->second);  // the menu holds it now
  }
  menu_items_.clear();
  gtk_widget_show_all(GTK_WIDGET(menu_));
  return Done{};
}

Status GtkShell::decode_status_image(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  if (loader == nullptr) return Failure{"Could not decode the status item image: no PNG decoder."};
  // The && keeps close from running after a failed write; either failure fills error for
  // error_text.
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                       gdk_pixbuf_loader_close(loader, &error);
  if (!written) {
    g_object_unref(loader);
    return Failure{"Could not decode the status item image: " + error_text(error)};
  }
  // The loader owns its pixbuf, so the shell takes its own reference before the loader is
  // released.
  status_image_ = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  gtk_window_set_default_icon(status_image_);
  g_object_unref(loader);
  // Only the span is kept, so the PNG bytes must outlive the shell, because create_status_item
  // passes them on to the tray.
  status_png_ = png;
  return Done{};
}

Status GtkShell::create_status_item(const StatusItemDefinition& definition) {
  // Requires build_menu and decode_status_image to have succeeded first.
  if (menu_ == nullptr || status_image_ == nullptr) {
    return Failure{"Could not create the status item: its menu or image is missing."};
  }
  // Activating an item runs its handler on the main loop, like a click.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
  for (GList* each = children; each != nullptr; each = each->next) {
    // Separators carry no id and get no handler.
    if (g_object_get_data(G_OBJECT(each->data), kMenuIdKey) == nullptr) continue;
    // Each item gets its own heap copy of the handler, which delete_menu_handler frees.
    g_signal_connect_data(each->data, "activate", G_CALLBACK(on_menu_item_activated),
                          new MenuHandler(definition.on_menu_item), delete_menu_handler,
                          GConnectFlags(0));
  }
  g_list_free(children);
  TrayItemSetup setup;
  setup.id = std::string(definition.id);
  setup.title = std::string(definition.title);
  setup.tooltip = std::string(definition.tooltip);
  setup.image = status_image_;
  setup.png = status_png_;
  setup.menu = menu_;
  setup.on_click = definition.on_click;
  auto tray = create_following_tray_item(setup);
  if (!tray) return Failure{tray.error()};
  tray_ = std::move(tray).value();
  status_id_ = setup.id;
  return Done{};
}

bool GtkShell::status_item_has_host() {
  return tray_ != nullptr && tray_->has_host();
}

Result<int> GtkShell::run() {
  // Blocks until exit quits the loop; the result is the status that exit stored.
  g_main_loop_run(loop_);
  return exit_status_;
}

void GtkShell::exit(int status) {
  exit_status_ = status;
  g_main_loop_quit(loop_);
}

AppWindow* GtkShell::find_window(std::string_view label) {
  // There is only one window, so any label other than the one given to create_window finds
  // nothing.
  return window_ != nullptr && label == window_label_ ? window_.get() : nullptr;
}

StatusItem* GtkShell::find_status_item(std::string_view identifier) {
  return tray_ != nullptr && identifier == status_id_ ? tray_.get() : nullptr;
}

bool GtkShell::window_focused() const {
  return window_ != nullptr && window_->focused();
}

Status GtkShell::send_event(std::string_view name) {
  if (!on_main_thread()) {
    // Progress of work on a worker thread: the main loop alone talks to the window.
    on_main_loop([shell = this, alive = alive_, name = std::string(name)] {
      // alive is a shared copy, so the check stays valid even if the shell was destroyed before
      // this ran; name is copied because the caller's view may be gone.
      if (*alive) (void)shell->send_event(name);
    });
    return Done{};
  }
  if (window_ != nullptr) window_->send_event(name);
  return Done{};
}

}  // namespace orvane::gtk
