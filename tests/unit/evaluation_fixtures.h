#pragma once

// Snapshots built in code for the evaluation tests: a calm Mac, and small builders for the parts
// a test changes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "models/system_snapshot.h"

namespace orvane::testing {

constexpr uint64_t kMiB = 1024ull * 1024;
constexpr uint64_t kGiB = 1024ull * kMiB;

// Every domain scores 96: idle 80 %, half the memory free, half the disk free, quiet disk, no
// swap, no applications, no browser and no window server.
inline SystemSnapshot calm_snapshot() {
  SystemSnapshot snapshot;
  snapshot.collected_at = "Unix 1700000000";
  snapshot.measured_at = 1700000000;
  snapshot.cpu_user_percent = 12.0f;
  snapshot.cpu_system_percent = 8.0f;
  snapshot.cpu_idle_percent = 80.0f;
  snapshot.memory_total_bytes = 16 * kGiB;
  snapshot.memory_available_bytes = 8 * kGiB;
  snapshot.memory_used_bytes = 8 * kGiB;
  snapshot.storage_volume = "/";
  snapshot.storage_total_bytes = 1000 * kGiB;
  snapshot.storage_used_bytes = 500 * kGiB;
  snapshot.storage_available_bytes = 500 * kGiB;
  snapshot.disk_mb_per_second = 5.0f;
  return snapshot;
}

inline ApplicationSnapshot application(std::string name, float cpu_percent,
                                       uint64_t memory_bytes = 200 * kMiB) {
  return ApplicationSnapshot{std::move(name), memory_bytes, cpu_percent};
}

inline BrowserSnapshot browser(std::string name, uint64_t memory_bytes, float cpu_percent = 5.0f,
                               uint32_t renderer_count = 4,
                               std::optional<uint64_t> oldest_process_seconds = std::nullopt) {
  BrowserSnapshot b;
  b.name = std::move(name);
  b.memory_bytes = memory_bytes;
  b.cpu_percent = cpu_percent;
  b.process_count = renderer_count + 2;
  b.renderer_count = renderer_count;
  b.renderer_memory_bytes = memory_bytes / 2;
  b.largest_renderer_bytes = renderer_count == 0 ? 0 : memory_bytes / 2 / renderer_count;
  b.oldest_process_seconds = oldest_process_seconds;
  return b;
}

// Adds a browser and keeps the renderer summary consistent, naming the added browser busiest.
inline void add_browser(SystemSnapshot& snapshot, BrowserSnapshot b) {
  RendererHealthSnapshot& renderers = snapshot.renderer_health;
  renderers.total_renderer_memory_bytes += b.renderer_memory_bytes;
  renderers.total_renderer_count += b.renderer_count;
  renderers.busiest_browser = b.name;
  renderers.busiest_browser_label = b.name;
  renderers.busiest_renderer_count = b.renderer_count;
  renderers.busiest_largest_renderer_bytes = b.largest_renderer_bytes;
  snapshot.browser_health.browsers.push_back(std::move(b));
}

inline WindowServerSnapshot window_server(float cpu_percent, uint64_t memory_bytes = 300 * kMiB) {
  return WindowServerSnapshot{86400, memory_bytes, cpu_percent};
}

}  // namespace orvane::testing
