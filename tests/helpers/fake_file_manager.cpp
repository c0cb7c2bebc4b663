// A file manager for tests: owns org.freedesktop.FileManager1 on the session bus, writes the
// arguments of the first ShowItems call to the file named by its argument (each URI on a line,
// then the startup id), answers it and ends. Prints "ready" once the name is owned.

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

std::string record_path;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::string(method) != "ShowItems") {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  GVariantIter* uris = nullptr;
  const char* startup_id = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  std::string record;
  const char* uri = nullptr;
  while (g_variant_iter_loop(uris, "&s", &uri)) record += std::string(uri) + "\n";
  g_variant_iter_free(uris);
  record += std::string("startup id [") + startup_id + "]\n";
  if (FILE* out = std::fopen(record_path.c_str(), "w")) {
    std::fputs(record.c_str(), out);
    std::fclose(out);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  g_dbus_connection_flush_sync(g_dbus_method_invocation_get_connection(invocation), nullptr,
                               nullptr);
  ::_exit(0);
}

const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

void on_bus(GDBusConnection* connection, const char*, gpointer) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                    node->interfaces[0], &kVTable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void on_name(GDBusConnection*, const char*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_lost(GDBusConnection*, const char*, gpointer) {
  std::fprintf(stderr, "fake_file_manager: could not own the name\n");
  ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_file_manager RECORD-FILE\n");
    return 64;
  }
  record_path = argv[1];
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, on_name, on_lost, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // A test that never calls must not leave it behind.
  g_timeout_add_seconds(
      30, [](gpointer) -> gboolean { ::_exit(2); }, nullptr);
  g_main_loop_run(loop);
  return 0;
}
