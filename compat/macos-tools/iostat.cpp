// iostat -d DISK... [INTERVAL [COUNT]]: KB per transfer, transfers per second and MB/s per disk,
// as macOS prints them. "disk0" is the disk the system runs from; Linux names work as well. The
// first report covers the time since boot, each later one the interval before it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disks.h"
#include "proc_readers.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

int usage(std::string_view problem) {
  complain("iostat", problem);
  complain("usage", "iostat -d disk ... [interval [count]]");
  return kUsage;
}

struct Disk {
  std::string shown;   // the name asked for
  std::string device;  // the kernel's name
};

void append_report(std::string& out, const DiskCounters& before, const DiskCounters& now,
                   double seconds) {
  uint64_t transfers = minus(now.reads, before.reads) + minus(now.writes, before.writes);
  uint64_t bytes = (minus(now.sectors_read, before.sectors_read) +
                    minus(now.sectors_written, before.sectors_written)) *
                   512;
  double kib_per_transfer =
      transfers ? static_cast<double>(bytes) / 1024.0 / static_cast<double>(transfers) : 0.0;
  double per_second = seconds > 0 ? static_cast<double>(transfers) / seconds : 0.0;
  double mib_per_second = seconds > 0 ? static_cast<double>(bytes) / 1048576.0 / seconds : 0.0;
  appendf(out, "%8.2f %4.0f %5.2f ", kib_per_transfer, per_second, mib_per_second);
}

}  // namespace

int run_iostat(const Arguments& arguments) {
  if (arguments.empty() || arguments[0] != "-d")
    return usage("only the disk report (-d) is supported");
  std::vector<std::string_view> names;
  std::vector<uint64_t> numbers;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (auto number = parse_u64(arguments[i])) {
      numbers.push_back(*number);
    } else if (!numbers.empty() || arguments[i].empty() || arguments[i][0] == '-') {
      return usage("disks come before the interval and count");
    } else {
      names.push_back(arguments[i]);
    }
  }
  if (names.empty()) return usage("name the disks to report");
  if (numbers.size() > 2 || (!numbers.empty() && numbers[0] == 0))
    return usage("give a positive interval and a count");
  const uint64_t interval = numbers.empty() ? 0 : numbers[0];
  // Like iostat, an interval without a count reports until stopped.
  const bool endless = numbers.size() == 1;
  const uint64_t count = numbers.size() == 2 ? numbers[1] : 1;

  std::vector<Disk> disks;
  for (auto name : names) {
    Disk disk{std::string(name), std::string(name)};
    if (name == "disk0") {
      auto main_disk = main_disk_name();
      if (!main_disk) {
        complain("iostat", "disk0: no such disk");
        return 1;
      }
      disk.device = *main_disk;
    }
    if (!read_disk(disk.device)) {
      complain("iostat", std::string(name) + ": no such disk");
      return 1;
    }
    disks.push_back(std::move(disk));
  }

  std::string header;
  for (auto& disk : disks) appendf(header, "%19s ", printable(disk.shown).c_str());
  header += "\n";
  for (size_t i = 0; i < disks.size(); ++i) header += "    KB/t  tps  MB/s ";
  header += "\n";
  if (!write_stdout(header)) return 1;

  std::vector<DiskCounters> before(disks.size());  // zero: since boot
  double seconds = uptime_seconds();
  double last = monotonic_seconds();
  for (uint64_t report = 0; endless || report < count; ++report) {
    if (report > 0) {
      sleep_seconds(static_cast<double>(interval));
      double now = monotonic_seconds();
      seconds = now - last;
      last = now;
    }
    std::string out;
    for (size_t i = 0; i < disks.size(); ++i) {
      // A disk that disappears mid-run reads as idle rather than ending the report.
      DiskCounters now = read_disk(disks[i].device).value_or(before[i]);
      append_report(out, before[i], now, seconds);
      before[i] = now;
    }
    out += "\n";
    if (!write_stdout(out)) return 1;
  }
  return 0;
}

}  // namespace compat
