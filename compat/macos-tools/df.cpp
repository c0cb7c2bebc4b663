// df -k PATH...: one macOS-style line per path, sizes in KiB from statvfs as coreutils df counts
// them. /System/Volumes/Data, the macOS data volume, stands for the root file system.

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "disks.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

constexpr std::string_view kDataVolume = "/System/Volumes/Data";

struct Row {
  std::string filesystem;
  uint64_t total = 0, used = 0, available = 0;  // KiB
  double capacity = 0;
  uint64_t inodes_used = 0, inodes_free = 0;
  double inodes_percent = 0;
  std::string mounted_on;
};

unsigned long long ull(uint64_t value) {
  return static_cast<unsigned long long>(value);
}

int width(unsigned long long value) {
  return static_cast<int>(std::to_string(value).size());
}

}  // namespace

// The path as given is kept as `shown` for messages and output, while `path` is what is actually
// queried.
int run_df(const Arguments& arguments) {
  if (arguments.size() < 2 || arguments[0] != "-k") {
    complain("df", "only -k with one or more paths is supported");
    complain("usage", "df -k path ...");
    return kUsage;
  }
  std::vector<Row> rows;
  // A path that fails sets the exit status to 1, but the remaining paths are still measured and
  // printed.
  int status = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string shown(arguments[i]);
    std::string path = shown == kDataVolume ? "/" : shown;
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
      complain("df", shown + ": " + std::strerror(errno));
      status = 1;
      continue;
    }
    auto mount = mount_for(path);
    // Block counts are in f_frsize units; when that is zero, f_bsize is used instead.
    const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    Row row;
    row.filesystem = mount ? printable(mount->source) : "-";
    // Example: f_blocks 1000 with a unit of 4096 gives 4096000 bytes, which is 4000 KiB.
    row.total = info.f_blocks * unit / 1024;
    // Used is all blocks minus the free ones, counting blocks reserved for root, so used plus
    // available can be less than the total.
    row.used = minus(info.f_blocks, info.f_bfree) * unit / 1024;
    row.available = info.f_bavail * unit / 1024;
    // As df does: the share of the space a user may fill that is already used.
    uint64_t usable = row.used + row.available;
    row.capacity =
        usable ? 100.0 * static_cast<double>(row.used) / static_cast<double>(usable) : 100.0;
    row.inodes_used = minus(info.f_files, info.f_ffree);
    row.inodes_free = info.f_ffree;
    row.inodes_percent = info.f_files ? 100.0 * static_cast<double>(row.inodes_used) /
                                            static_cast<double>(info.f_files)
                                      : 0.0;
    row.mounted_on = shown == kDataVolume ? shown : mount ? printable(mount->mount_point) : shown;
    rows.push_back(std::move(row));
  }
  // When every path failed, no header is printed and the failure status is returned.
  if (rows.empty()) return status;

  // The minimum widths are the header words' lengths: "Filesystem" 10, "1024-blocks" 11,
  // "Available" 9, "iused" 5; any column widens to its longest value.
  int filesystem_width = 10, total_width = 11, used_width = 9, available_width = 9, iused_width = 5,
      ifree_width = 5;
  for (auto& row : rows) {
    filesystem_width = std::max(filesystem_width, static_cast<int>(row.filesystem.size()));
    total_width = std::max(total_width, width(row.total));
    used_width = std::max(used_width, width(row.used));
    available_width = std::max(available_width, width(row.available));
    iused_width = std::max(iused_width, width(row.inodes_used));
    ifree_width = std::max(ifree_width, width(row.inodes_free));
  }
  std::string out;
  appendf(out, "%-*s %*s %*s %*s Capacity %*s %*s %%iused  Mounted on\n", filesystem_width,
          "Filesystem", total_width, "1024-blocks", used_width, "Used", available_width,
          "Available", iused_width, "iused", ifree_width, "ifree");
  for (auto& row : rows) {
    // "%7.0f%%" prints eight characters to line up under "Capacity", and "%5.0f%%" prints six to
    // line up under "%iused".
    appendf(out, "%-*s %*llu %*llu %*llu %7.0f%% %*llu %*llu %5.0f%%   %s\n", filesystem_width,
            row.filesystem.c_str(), total_width, ull(row.total), used_width, ull(row.used),
            available_width, ull(row.available), row.capacity, iused_width, ull(row.inodes_used),
            ifree_width, ull(row.inodes_free), row.inodes_percent, row.mounted_on.c_str());
  }
  if (!write_stdout(out)) return 1;
  return status;
}

}  // namespace compat
