/*
 * Builds one SystemSnapshot by running command-line tools through a ToolRunner, parsing each
 * output and filling CPU, memory, swap, storage, disk throughput, application, browser and
 * timestamp fields. The tools run in a fixed order. A failing required tool ends collection with
 * that tool's failure. Swap and iostat are optional and leave their fields untouched when they
 * fail. The no-argument entry passes run_command and the platform's own-process ids, the
 * two-argument entry resolves the layout (and, under linux, the account), and the four-argument
 * entry does the work. Under the linux layout a second ps listing with parents and arguments is
 * used to find browsers among that account's processes.
 */
#include "collectors/macos/system_snapshot.h"

#include <chrono>

#include "collectors/macos/command_runner.h"
#include "collectors/macos/linux_browsers.h"
#include "collectors/macos/parsers.h"
#include "collectors/macos/process_grouping.h"
#include "platform/account_name.h"
#include "platform/own_processes.h"
#include "util/saturating.h"

namespace orvane {
namespace {

// Gives the wall-clock time as whole seconds since the Unix epoch, and fails rather than returning
// a negative number when the clock reads before the epoch.
Result<int64_t> unix_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // The sign is checked on the raw duration because duration_cast truncates toward zero. A clock
  // half a second before the epoch casts to 0 seconds, so a check on `seconds` would let it
  // through.
  if (since_epoch.count() < 0) {
    return Failure{"System clock error: the clock is set before 1970-01-01 UTC"};
  }
  return static_cast<int64_t>(seconds);
}

}  // namespace

Result<SystemSnapshot> collect_system_snapshot(const ToolRunner& run_tool,
                                               const std::set<int>& own_processes) {
  const platform::Layout layout = platform::layout();
  return collect_system_snapshot(
      run_tool, own_processes, layout,
      layout == platform::Layout::kLinux ? platform::account_name() : std::string());
}

Result<SystemSnapshot> collect_system_snapshot(const ToolRunner& run_tool,
                                               const std::set<int>& own_processes,
                                               platform::Layout layout,
                                               const std::string& account) {
  SystemSnapshot snapshot;

  // Asks top for two samples (-l 2) one second apart (-s 1) with no process rows (-n 0).
  // read_cpu_line takes the user, system and idle percentages from that text.
  auto top = run_tool("top", {"-l", "2", "-s", "1", "-n", "0"});
  if (!top) return Failure{top.error()};
  auto cpu = read_cpu_line(top.value());
  if (!cpu) return Failure{cpu.error()};
  snapshot.cpu_user_percent = cpu->user_percent;
  snapshot.cpu_system_percent = cpu->system_percent;
  snapshot.cpu_idle_percent = cpu->idle_percent;

  auto memsize = run_tool("sysctl", {"-n", "hw.memsize"});
  if (!memsize) return Failure{memsize.error()};
  auto total_memory = read_total_memory(memsize.value());
  if (!total_memory) return Failure{total_memory.error()};
  snapshot.memory_total_bytes = total_memory.value();

  auto vm_stat = run_tool("vm_stat", {});
  if (!vm_stat) return Failure{vm_stat.error()};
  const uint64_t page_size = read_page_size(vm_stat.value());
  // Available memory is free plus inactive plus speculative pages, added with saturation so huge
  // counts cap instead of wrapping. For example, 1000 + 2000 + 500 pages with a 16384-byte page
  // size gives 57,344,000 bytes.
  const uint64_t available_pages =
      saturating_add(saturating_add(parse_vm_pages(vm_stat.value(), "Pages free"),
                                    parse_vm_pages(vm_stat.value(), "Pages inactive")),
                     parse_vm_pages(vm_stat.value(), "Pages speculative"));
  snapshot.memory_available_bytes = saturating_mul(available_pages, page_size);
  // saturating_sub floors this at zero when the available figure exceeds the reported total.
  snapshot.memory_used_bytes =
      saturating_sub(snapshot.memory_total_bytes, snapshot.memory_available_bytes);
  snapshot.memory_compressed_bytes =
      saturating_mul(parse_vm_pages(vm_stat.value(), "Pages occupied by compressor"), page_size);

  // Swap is optional: a Mac without readable swap figures is still worth evaluating.
  if (auto swap = run_tool("sysctl", {"vm.swapusage"})) {
    // A figure missing from the sysctl text is recorded as 0 rather than failing the snapshot.
    snapshot.swap_total_bytes = parse_swap_bytes(swap.value(), "total").value_or(0);
    snapshot.swap_used_bytes = parse_swap_bytes(swap.value(), "used").value_or(0);
  }

  auto df = run_tool("df", {"-k", "/System/Volumes/Data"});
  if (!df) return Failure{df.error()};
  auto storage = read_storage_line(df.value());
  if (!storage) return Failure{storage.error()};
  snapshot.storage_total_bytes = storage->total_bytes;
  snapshot.storage_used_bytes = storage->used_bytes;
  snapshot.storage_available_bytes = storage->available_bytes;
  snapshot.storage_volume = std::move(storage.value().volume);

  // If iostat fails, disk_mb_per_second keeps whatever default the snapshot has.
  if (auto iostat = run_tool("iostat", {"-d", "disk0", "1", "2"})) {
    snapshot.disk_mb_per_second = read_disk_throughput(iostat.value());
  }

  // The trailing "=" on each column suppresses the header, so every output line is a process row.
  auto ps = run_tool("ps", {"-axo", "pid=,rss=,pcpu=,etime=,user=,comm="});
  if (!ps) return Failure{ps.error()};
  std::vector<ProcessInfo> processes = read_process_lines(ps.value());
  std::erase_if(processes, [&](const ProcessInfo& process) {
    // The pid > 0 guard keeps non-positive ids in the list even if they appear in own_processes.
    return process.pid > 0 && own_processes.contains(process.pid);
  });
  // The window server is picked before the linux account filter below, so it is found among every
  // user's processes, not only the account's.
  snapshot.window_server = find_window_server(processes);
  if (layout == platform::Layout::kLinux) {
    auto command_lines = run_tool("ps", {"-axo", "pid=,ppid=,user=,args="});
    if (!command_lines) return Failure{command_lines.error()};
    std::vector<CommandLine> lines = read_command_lines(command_lines.value());
    // Only the user's own processes are theirs to act on; another account's browser is not.
    std::erase_if(lines, [&](const CommandLine& line) {
      // Drops command lines belonging to other accounts, and those of the excluded own processes.
      return line.user != account || (line.pid > 0 && own_processes.contains(line.pid));
    });
    std::erase_if(processes, [&](const ProcessInfo& process) { return process.user != account; });
    LinuxBrowsers browsers = collect_linux_browsers(processes, lines);
    // Browser processes are removed so they are not reported again as ordinary applications. Their
    // load is carried by browsers.health instead.
    std::erase_if(processes, [&](const ProcessInfo& process) {
      return browsers.browser_pids.contains(process.pid);
    });
    snapshot.applications =
        collect_top_applications(processes, snapshot.memory_total_bytes, account);
    snapshot.browser_health = std::move(browsers.health);
  } else {
    snapshot.applications = collect_top_applications(processes, snapshot.memory_total_bytes);
    snapshot.browser_health = collect_browser_health(processes);
  }
  // The renderer summary is derived from whichever branch filled browser_health.
  snapshot.renderer_health = summarize_renderer_health(snapshot.browser_health);

  // The timestamp is taken last, after the tools' sampling time, so it marks when collection
  // finished. A clock before the epoch fails the whole snapshot even though every figure was
  // gathered.
  auto collected_at = unix_seconds();
  if (!collected_at) return Failure{collected_at.error()};
  snapshot.measured_at = collected_at.value();
  snapshot.collected_at = "Unix " + std::to_string(collected_at.value());
  return snapshot;
}

Result<SystemSnapshot> collect_system_snapshot() {
  return collect_system_snapshot(run_command, platform::orvane_process_ids());
}

}  // namespace orvane
