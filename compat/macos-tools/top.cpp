// top -l SAMPLES -s DELAY -n 0: the header of macOS top in logging mode, without process rows.
// As on macOS, the first sample's CPU figures cover the time since boot and each later one the
// delay before it.

#include <time.h>

#include <cstdint>
#include <string>

#include "disks.h"
#include "proc_readers.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

// Prints the problem and the usage line on standard error and returns kUsage, so callers can
// return its result directly.
int usage(std::string_view problem) {
  complain("top", problem);
  complain("usage", "top -l samples [-s delay] -n 0");
  return kUsage;
}

struct ProcessCounts {
  uint64_t total = 0, running = 0, stuck = 0, sleeping = 0, threads = 0, virtual_bytes = 0;
};

// Pids whose stat cannot be read, such as processes that exit mid-scan, are skipped and not
// counted. Any state letter other than R or D counts as sleeping.
ProcessCounts count_processes() {
  ProcessCounts counts;
  for (int pid : list_pids()) {
    auto stat = read_proc_stat(pid);
    if (!stat) continue;
    ++counts.total;
    // Uninterruptible sleep is what macOS top calls stuck.
    if (stat->state == 'R')
      ++counts.running;
    else if (stat->state == 'D')
      ++counts.stuck;
    else
      ++counts.sleeping;
    counts.threads += stat->threads;
    counts.virtual_bytes += stat->virtual_bytes;
  }
  return counts;
}

struct NetworkTotals {
  uint64_t packets_in = 0, bytes_in = 0, packets_out = 0, bytes_out = 0;
};

NetworkTotals read_network() {
  NetworkTotals totals;
  auto text = read_file("/proc/net/dev");
  if (!text) return totals;
  // The header lines of /proc/net/dev have no colon and are skipped. Field 0 is received bytes, 1
  // received packets, 8 sent bytes and 9 sent packets. Loopback is left out, and the sums are
  // totals, not per-interval figures.
  for (auto line : split(*text, '\n')) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = split_fields(line.substr(0, colon));
    if (name.size() != 1 || name[0] == "lo") continue;
    auto fields = split_fields(line.substr(colon + 1));
    if (fields.size() < 10) continue;
    totals.bytes_in += parse_u64(fields[0]).value_or(0);
    totals.packets_in += parse_u64(fields[1]).value_or(0);
    totals.bytes_out += parse_u64(fields[8]).value_or(0);
    totals.packets_out += parse_u64(fields[9]).value_or(0);
  }
  return totals;
}

// The first three fields print exactly as the kernel wrote them; unreadable or short text falls
// back to zeros.
std::string load_average() {
  auto text = read_file("/proc/loadavg");
  auto fields = text ? split_fields(*text) : std::vector<std::string_view>();
  if (fields.size() < 3) return "0.00, 0.00, 0.00";
  return std::string(fields[0]) + ", " + std::string(fields[1]) + ", " + std::string(fields[2]);
}

std::string local_time() {
  time_t now = ::time(nullptr);
  tm parts{};
  char text[32] = "";
  // When localtime_r fails, the line stays empty.
  if (::localtime_r(&now, &parts)) ::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &parts);
  return text;
}

// Casting to unsigned long long matches %llu whatever type uint64_t is.
unsigned long long ull(uint64_t value) {
  return static_cast<unsigned long long>(value);
}

void append_sample(std::string& out, const CpuTicks& since, const CpuTicks& now,
                   const VmCounters& vm_before, const VmCounters& vm_now) {
  auto processes = count_processes();
  appendf(out, "Processes: %llu total, %llu running, ", ull(processes.total),
          ull(processes.running));
  if (processes.stuck > 0) appendf(out, "%llu stuck, ", ull(processes.stuck));
  appendf(out, "%llu sleeping, %llu threads \n", ull(processes.sleeping), ull(processes.threads));
  out += local_time() + "\n";
  out += "Load Avg: " + load_average() + " \n";

  // Only user, system and idle ticks count. For 300, 100 and 600 ticks this prints 30.00% user,
  // 10.00% sys and 60.00% idle; a zero total prints 100% idle.
  uint64_t user = minus(now.user, since.user), system = minus(now.system, since.system),
           idle = minus(now.idle, since.idle);
  uint64_t total = user + system + idle;
  double user_percent =
      total ? 100.0 * static_cast<double>(user) / static_cast<double>(total) : 0.0;
  double system_percent =
      total ? 100.0 * static_cast<double>(system) / static_cast<double>(total) : 0.0;
  double idle_percent =
      total ? 100.0 * static_cast<double>(idle) / static_cast<double>(total) : 100.0;
  appendf(out, "CPU usage: %.2f%% user, %.2f%% sys, %.2f%% idle \n", user_percent, system_percent,
          idle_percent);

  // macOS counts everything not free as used; wired is memory the kernel cannot page out.
  auto memory = MemInfo::read();
  uint64_t unused = memory.bytes("MemFree");
  // Used is MemTotal minus MemFree, so page cache counts as used.
  uint64_t used = minus(memory.bytes("MemTotal"), unused);
  uint64_t wired = memory.bytes("Unevictable") + memory.bytes("SUnreclaim") +
                   memory.bytes("KernelStack") + memory.bytes("PageTables");
  out += "PhysMem: " + top_size(used) + " used (" + top_size(wired) + " wired, " +
         top_size(memory.bytes("Zswap")) + " compressor), " + top_size(unused) + " unused.\n";

  // Each count prints as the total followed by the change since the previous sample in
  // parentheses; the first sample compares against a default-constructed VmCounters.
  uint64_t swapins = vm_now.get("pswpin"), swapouts = vm_now.get("pswpout");
  appendf(out, "VM: %s vsize, %llu(%llu) swapins, %llu(%llu) swapouts.\n",
          top_size(processes.virtual_bytes).c_str(), ull(swapins),
          ull(minus(swapins, vm_before.get("pswpin"))), ull(swapouts),
          ull(minus(swapouts, vm_before.get("pswpout"))));

  auto network = read_network();
  appendf(out, "Networks: packets: %llu/%s in, %llu/%s out.\n", ull(network.packets_in),
          top_size(network.bytes_in).c_str(), ull(network.packets_out),
          top_size(network.bytes_out).c_str());

  uint64_t reads = 0, writes = 0, read_bytes = 0, written_bytes = 0;
  for (auto& disk : read_physical_disks()) {
    reads += disk.reads;
    writes += disk.writes;
    // Disk sectors are counted in 512-byte units.
    read_bytes += disk.sectors_read * 512;
    written_bytes += disk.sectors_written * 512;
  }
  appendf(out, "Disks: %llu/%s read, %llu/%s written.\n\n", ull(reads),
          top_size(read_bytes).c_str(), ull(writes), top_size(written_bytes).c_str());
}

}  // namespace

// Options come in flag and value pairs, such as "-l 3 -s 2 -n 0"; a repeated flag keeps its last
// value, and the delay defaults to one second.
int run_top(const Arguments& arguments) {
  std::optional<uint64_t> samples, delay = 1, rows;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    if (i + 1 == arguments.size()) return usage("option needs a value");
    auto value = parse_u64(arguments[i + 1]);
    if (!value) return usage("option value must be a whole number");
    if (arguments[i] == "-l")
      samples = value;
    else if (arguments[i] == "-s")
      delay = value;
    else if (arguments[i] == "-n")
      rows = value;
    else
      return usage("unsupported option");
  }
  // Only logging mode without process rows is offered.
  if (!samples || *samples == 0) return usage("give the number of samples with -l");
  if (!rows || *rows != 0) return usage("only -n 0 (no process rows) is supported");

  CpuTicks since{};  // zero: the first sample covers the time since boot
  VmCounters vm_before;
  for (uint64_t sample = 0; sample < *samples; ++sample) {
    // Every sample but the first waits for the delay, so N samples take (N - 1) times the delay.
    if (sample > 0) sleep_seconds(static_cast<double>(*delay));
    auto now = read_cpu_ticks();
    if (!now) {
      complain("top", "cannot read /proc/stat");
      return 1;
    }
    auto vm_now = VmCounters::read();
    std::string out;
    append_sample(out, since, *now, sample == 0 ? VmCounters() : vm_before, vm_now);
    // Each sample is written as soon as it is built, so a reader sees it without waiting for the
    // run to end.
    if (!write_stdout(out)) return 1;
    // These become the baseline that the next sample's CPU and swap deltas are taken from.
    since = *now;
    vm_before = vm_now;
  }
  return 0;
}

}  // namespace compat
