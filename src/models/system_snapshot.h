#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One `ps` line. Lives only while a snapshot is being assembled.
struct ProcessInfo {
  uint64_t rss_bytes = 0;
  float cpu_percent = 0.0f;
  std::optional<uint64_t> elapsed_seconds;
  std::string user;
  std::string command;  // the executable path
  int pid = 0;          // 0 when the line gave none
};

struct ApplicationSnapshot {
  std::string name;           // normalised application name
  uint64_t memory_bytes = 0;  // sum of the group's resident memory, saturating
  float cpu_percent = 0.0f;   // sum of the group's CPU percent; may exceed 100
};

struct BrowserSnapshot {
  std::string name;  // "Google Chrome", "Microsoft Edge", "Firefox" or "Safari"
  uint64_t memory_bytes = 0;
  float cpu_percent = 0.0f;
  uint32_t process_count = 0;
  uint32_t renderer_count = 0;
  uint64_t renderer_memory_bytes = 0;
  uint64_t largest_renderer_bytes = 0;
  std::optional<uint64_t> oldest_process_seconds;
};

struct BrowserHealthSnapshot {
  std::vector<BrowserSnapshot> browsers;  // by memory, largest first
};

struct RendererHealthSnapshot {
  std::optional<std::string> busiest_browser;
  std::optional<std::string> busiest_browser_label;  // the copy the evaluation reads
  uint64_t total_renderer_memory_bytes = 0;
  uint64_t busiest_largest_renderer_bytes = 0;
  uint32_t total_renderer_count = 0;
  uint32_t busiest_renderer_count = 0;
};

struct WindowServerSnapshot {
  std::optional<uint64_t> elapsed_seconds;
  uint64_t memory_bytes = 0;
  float cpu_percent = 0.0f;
};

// One complete sample of the machine. Sizes in bytes, percentages as 32-bit floats.
struct SystemSnapshot {
  std::string collected_at;            // "Unix {seconds}"
  std::optional<int64_t> measured_at;  // the same seconds since 1970; none when not known
  std::string platform = "macOS";
  float cpu_user_percent = 0.0f;
  float cpu_system_percent = 0.0f;
  float cpu_idle_percent = 0.0f;
  uint64_t memory_total_bytes = 0;
  uint64_t memory_available_bytes = 0;
  uint64_t memory_used_bytes = 0;
  uint64_t memory_compressed_bytes = 0;
  uint64_t swap_total_bytes = 0;
  uint64_t swap_used_bytes = 0;
  std::string storage_volume;  // sixth column of the df data line, unchanged
  uint64_t storage_total_bytes = 0;
  uint64_t storage_used_bytes = 0;
  uint64_t storage_available_bytes = 0;
  float disk_mb_per_second = 0.0f;
  std::vector<ApplicationSnapshot> applications;  // at most 8
  BrowserHealthSnapshot browser_health;
  RendererHealthSnapshot renderer_health;
  std::optional<WindowServerSnapshot> window_server;
};

}  // namespace orvane
