// The reference: a bare WebKitGTK window with default settings loading the same page from its
// folder. Prints the time from launch to load-finished and, a settling pause later, the memory of
// its process tree; then exits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "startup_probe.h"

namespace {

double load_ms = -1;
constexpr guint kSettleMs = 1500;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || load_ms >= 0) return;
  load_ms = orvane::bench::ms_since_launch();
  g_timeout_add(
      kSettleMs,
      +[](gpointer) -> gboolean {
        orvane::bench::print_measurement(load_ms, orvane::bench::process_tree_pss_kib());
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_webview PAGE_FOLDER\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 440, 560);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gchar* uri = g_filename_to_uri((std::string(argv[1]) + "/index.html").c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
