#pragma once

// Readers of the Linux kernel's own reports (/proc). Every reader is total: a file that is gone or
// unreadable yields nothing or zeros, because processes and counters come and go while we read.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compat {

// Whole file; nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::string& path);

// Target of a symbolic link; nothing when it cannot be read.
std::optional<std::string> read_link(const std::string& path);

// Sleeps for `seconds` of the monotonic clock, resuming after signals.
void sleep_seconds(double seconds);

// Seconds of the monotonic clock, for measuring sampling intervals.
double monotonic_seconds();

uint64_t page_size_bytes();
uint64_t clock_ticks_per_second();

// /proc/meminfo with every value in bytes; absent keys read as 0.
class MemInfo {
 public:
  static MemInfo read();
  uint64_t bytes(const std::string& key) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }

 private:
  std::map<std::string, uint64_t, std::less<>> values_;
};

// /proc/vmstat counters by name; absent names read as 0.
class VmCounters {
 public:
  static VmCounters read();
  uint64_t get(const std::string& name) const;

 private:
  std::map<std::string, uint64_t, std::less<>> values_;
};

// The machine-wide line of /proc/stat, in clock ticks.
struct CpuTicks {
  uint64_t user = 0;    // user + nice
  uint64_t system = 0;  // system + irq + softirq + steal: time the machine was not ours to use
  uint64_t idle = 0;    // idle + iowait
};
std::optional<CpuTicks> read_cpu_ticks();

// Seconds since boot from /proc/uptime.
double uptime_seconds();

// One process as /proc/PID/stat describes it.
struct ProcStat {
  int pid = 0;
  std::string comm;  // the kernel's short name, without the parentheses
  char state = '?';
  int parent = 0;
  uint64_t cpu_ticks = 0;    // utime + stime
  uint64_t start_ticks = 0;  // clock ticks after boot
  uint64_t virtual_bytes = 0;
  uint64_t resident_pages = 0;
  uint64_t threads = 0;
  uint64_t flags = 0;  // the kernel's PF_* flags
  // Kernel threads have no program file and an empty command line.
  bool kernel_thread() const { return (flags & 0x00200000) != 0; }  // PF_KTHREAD
};
std::optional<ProcStat> read_proc_stat(int pid);

// Ids of the processes listed in /proc now, ascending.
std::vector<int> list_pids();

}  // namespace compat
