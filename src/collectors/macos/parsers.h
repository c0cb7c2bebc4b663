#pragma once

// Readers of the sampling tools' output (macOS formats). All are total: odd text yields nothing,
// zero or one of the documented sentences, never a crash.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/system_snapshot.h"
#include "util/result.h"

namespace orvane {

// Splits tool output into lines: a CR before LF goes with it; a final LF adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text);

// Unsigned decimal with an optional leading '+'. The failure is a short description of the fault.
Result<uint64_t> parse_unsigned_decimal(std::string_view text);

struct CpuReading {
  float user_percent = 0.0f;
  float system_percent = 0.0f;
  float idle_percent = 0.0f;
};

// `top -l 2 -s 1 -n 0`: the last "CPU usage:" line. Fails with "Could not read CPU reserve."
Result<CpuReading> read_cpu_line(std::string_view top_output);
std::optional<float> parse_cpu_component(std::string_view line, std::string_view label);

// `sysctl -n hw.memsize`. Fails with "Could not parse total memory: {error}".
Result<uint64_t> read_total_memory(std::string_view sysctl_output);

// `vm_stat`: page size from the header (16384 when unreadable) and page counts (0 when absent).
uint64_t read_page_size(std::string_view vm_stat_output);
uint64_t parse_vm_pages(std::string_view text, std::string_view label);

// `sysctl vm.swapusage`: "total" or "used", in bytes.
std::optional<uint64_t> parse_swap_bytes(std::string_view text, std::string_view label);

// KiB count to bytes, saturating. Fails with "Could not parse {label}: {error}".
Result<uint64_t> parse_kib(std::string_view text, std::string_view label);

struct StorageReading {
  uint64_t total_bytes = 0;
  uint64_t used_bytes = 0;
  uint64_t available_bytes = 0;
  std::string volume;  // sixth column, unchanged
};

// `df -k /System/Volumes/Data`. Fails with "Could not read root storage information.",
// "Root storage information was incomplete." or a parse_kib sentence.
Result<StorageReading> read_storage_line(std::string_view df_output);

// `iostat -d disk0 1 2`: MB/s of the last line whose last field is a number; 0 when none.
float read_disk_throughput(std::string_view iostat_output);

// `etime` column: [[days-]hours:]minutes:seconds, saturating.
std::optional<uint64_t> parse_elapsed_seconds(std::string_view text);

// `ps -axo pid=,rss=,pcpu=,etime=,user=,comm=`: one record per usable line, in output order.
std::vector<ProcessInfo> read_process_lines(std::string_view ps_output);

}  // namespace orvane
