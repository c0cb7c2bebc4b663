#pragma once

// Mounts and block devices: which file system holds a path, and which disk holds the system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace compat {

struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mount_point;  // decoded (\040 and friends turned back into characters)
  std::string fs_type;
  std::string source;  // as the kernel lists it, escapes kept, so it stays one field
};

// /proc/self/mountinfo in kernel order (later entries are mounted over earlier ones).
std::vector<MountEntry> read_mounts();

// The mount that holds `path` (an existing path): the longest mount point that is a prefix of its
// canonical form, preferring mounts of the same device.
std::optional<MountEntry> mount_for(const std::string& path);

struct DiskCounters {
  std::string name;
  uint64_t reads = 0;  // completed requests
  uint64_t writes = 0;
  uint64_t sectors_read = 0;  // 512-byte units whatever the device's own sector size
  uint64_t sectors_written = 0;
};

// /proc/diskstats lines of whole, physical disks (no partitions, loop, zram or device mapper).
std::vector<DiskCounters> read_physical_disks();

// Counters of one device by its kernel name, partitions and virtual devices included.
std::optional<DiskCounters> read_disk(const std::string& name);

// Kernel name of the whole disk behind the root file system (vda, sda, nvme0n1), following
// partitions and device-mapper or RAID layers down to a disk; when that cannot be worked out (an
// overlay root in a container, say), the physical disk that has moved the most data.
std::optional<std::string> main_disk_name();

}  // namespace compat
