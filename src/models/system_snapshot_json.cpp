/*
 * Writes a whole SystemSnapshot as one compact JSON object whose keys are the snake_case field
 * names, in a fixed order. Scalar fields come first, then the applications array, the
 * browser_health object wrapping its browsers, the renderer_health object and window_server.
 * Nested records are written inline rather than through helper overloads, and optional fields are
 * passed straight to the writer.
 */
#include "models/system_snapshot_json.h"

#include "util/json_writer.h"

namespace orvane {

std::string snapshot_to_json(const SystemSnapshot& s) {
  JsonWriter json;
  json.begin_object();
  json.key("collected_at").value(s.collected_at);
  json.key("platform").value(s.platform);
  json.key("cpu_user_percent").value(s.cpu_user_percent);
  json.key("cpu_system_percent").value(s.cpu_system_percent);
  json.key("cpu_idle_percent").value(s.cpu_idle_percent);
  json.key("memory_total_bytes").value(s.memory_total_bytes);
  json.key("memory_available_bytes").value(s.memory_available_bytes);
  json.key("memory_used_bytes").value(s.memory_used_bytes);
  json.key("memory_compressed_bytes").value(s.memory_compressed_bytes);
  json.key("swap_total_bytes").value(s.swap_total_bytes);
  json.key("swap_used_bytes").value(s.swap_used_bytes);
  json.key("storage_volume").value(s.storage_volume);
  json.key("storage_total_bytes").value(s.storage_total_bytes);
  json.key("storage_used_bytes").value(s.storage_used_bytes);
  json.key("storage_available_bytes").value(s.storage_available_bytes);
  json.key("disk_mb_per_second").value(s.disk_mb_per_second);

  // Every application is written as a three-key object; an empty list gives [].
  json.key("applications").begin_array();
  for (const auto& app : s.applications) {
    json.begin_object();
    json.key("name").value(app.name);
    json.key("memory_bytes").value(app.memory_bytes);
    json.key("cpu_percent").value(app.cpu_percent);
    json.end_object();
  }
  json.end_array();

  // The writer's calls chain, so the outer object and its "browsers" array open in one statement
  // and close together after the loop.
  json.key("browser_health").begin_object().key("browsers").begin_array();
  for (const auto& browser : s.browser_health.browsers) {
    json.begin_object();
    json.key("name").value(browser.name);
    json.key("memory_bytes").value(browser.memory_bytes);
    json.key("cpu_percent").value(browser.cpu_percent);
    json.key("process_count").value(browser.process_count);
    json.key("renderer_count").value(browser.renderer_count);
    json.key("renderer_memory_bytes").value(browser.renderer_memory_bytes);
    json.key("largest_renderer_bytes").value(browser.largest_renderer_bytes);
    // Passed as an optional, since the age of a browser's oldest process may not be known.
    json.key("oldest_process_seconds").value(browser.oldest_process_seconds);
    json.end_object();
  }
  json.end_array().end_object();

  const auto& r = s.renderer_health;
  json.key("renderer_health").begin_object();
  // Both busiest-browser fields are optional and are passed as they are.
  json.key("busiest_browser").value(r.busiest_browser);
  json.key("busiest_browser_label").value(r.busiest_browser_label);
  json.key("total_renderer_memory_bytes").value(r.total_renderer_memory_bytes);
  json.key("busiest_largest_renderer_bytes").value(r.busiest_largest_renderer_bytes);
  json.key("total_renderer_count").value(r.total_renderer_count);
  json.key("busiest_renderer_count").value(r.busiest_renderer_count);
  json.end_object();

  // The key is written before the branch, so "window_server" is always present, either as an
  // object or as null.
  json.key("window_server");
  if (s.window_server) {
    json.begin_object();
    json.key("elapsed_seconds").value(s.window_server->elapsed_seconds);
    json.key("memory_bytes").value(s.window_server->memory_bytes);
    json.key("cpu_percent").value(s.window_server->cpu_percent);
    json.end_object();
  } else {
    json.null();
  }
  // Closes the outermost object opened at the start.
  json.end_object();
  return json.take();
}

}  // namespace orvane
