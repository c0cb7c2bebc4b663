/*
 * Reads mounts from /proc/self/mountinfo and per-disk counters from /proc/diskstats, and uses
 * sysfs to tie a mounted file system to the physical disk beneath it. mount_for picks the mount
 * that contains a path. read_physical_disks keeps only the whole, non-virtual disks from
 * diskstats. main_disk_name follows the root mount's device up through partitions and
 * device-mapper or RAID slaves to a whole disk. When that fails, it falls back to the physical
 * disk that has moved the most sectors.
 */
#include "disks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "proc_readers.h"
#include "text.h"

namespace compat {
namespace {

// mountinfo escapes space, tab, line feed and backslash as three octal digits.
std::string decode_octal_escapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Three digits must follow the backslash; example: "\040" decodes to 4*8 = 32, a space. Any
    // other backslash is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      auto digits = text.substr(i + 1, 3);
      bool octal = true;
      for (char c : digits) octal = octal && c >= '0' && c <= '7';
      if (octal) {
        out.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) |
                                        (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool under(const std::string& path, const std::string& mount_point) {
  // Apart from "/", the next character must be '/' or the end, so "/home" covers "/home/a" but not
  // "/homework".
  if (mount_point == "/") return true;
  return path.compare(0, mount_point.size(), mount_point) == 0 &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

std::optional<DiskCounters> parse_diskstats_line(std::string_view line) {
  auto fields = split_fields(line);
  // Fields are major, minor, name, then counters: index 3 is reads completed, 5 sectors read, 7
  // writes completed and 9 sectors written; a counter that cannot be parsed counts as 0.
  if (fields.size() < 10) return std::nullopt;
  DiskCounters counters;
  counters.name = std::string(fields[2]);
  counters.reads = parse_u64(fields[3]).value_or(0);
  counters.sectors_read = parse_u64(fields[5]).value_or(0);
  counters.writes = parse_u64(fields[7]).value_or(0);
  counters.sectors_written = parse_u64(fields[9]).value_or(0);
  return counters;
}

// The sysfs folder of a block device, resolved (…/block/sda or …/block/sda/sda2).
std::optional<std::string> sysfs_folder(unsigned major, unsigned minor) {
  return canonical("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

std::optional<std::string> first_entry(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      found = name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// From a device's sysfs folder down to the whole disk beneath it.
std::optional<std::string> whole_disk_from(std::string folder) {
  // The depth limit bounds the walk, so a chain of slaves longer than eight steps gives nullopt.
  for (int depth = 0; depth < 8; ++depth) {
    // A partition's folder holds a "partition" file and sits inside its disk's folder, e.g.
    // .../block/sda/sda2 leads to .../block/sda.
    if (exists(folder + "/partition")) {
      folder = folder.substr(0, folder.rfind('/'));
      continue;
    }
    // Device mapper and software RAID sit on other block devices ("slaves"); follow the first.
    if (auto lower = first_entry(folder + "/slaves")) {
      auto next = canonical(folder + "/slaves/" + *lower);
      if (!next) return std::nullopt;
      folder = *next;
      continue;
    }
    // A folder that is neither a partition nor backed by slaves is the whole disk; its last path
    // component is the device name.
    return std::string(base_name(folder));
  }
  return std::nullopt;
}

std::optional<std::string> busiest_physical_disk() {
  std::optional<DiskCounters> best;
  for (auto& disk : read_physical_disks()) {
    // Strictly greater is required, so on a tie the disk listed first is kept.
    if (!best ||
        disk.sectors_read + disk.sectors_written > best->sectors_read + best->sectors_written)
      best = disk;
  }
  if (!best) return std::nullopt;
  return best->name;
}

}  // namespace

std::vector<MountEntry> read_mounts() {
  std::vector<MountEntry> mounts;
  auto text = read_file("/proc/self/mountinfo");
  if (!text) return mounts;
  for (auto line : split(*text, '\n')) {
    auto fields = split_fields(line);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // A line needs both a type and a source after "-"; a shorter one is skipped.
    if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
    auto numbers = split(fields[2], ':');
    if (numbers.size() != 2) continue;
    MountEntry entry;
    entry.major = static_cast<unsigned>(parse_u64(numbers[0]).value_or(0));
    entry.minor = static_cast<unsigned>(parse_u64(numbers[1]).value_or(0));
    // Only the mount point is unescaped; the source is kept as written.
    entry.mount_point = decode_octal_escapes(fields[4]);
    entry.fs_type = std::string(fields[dash + 1]);
    entry.source = std::string(fields[dash + 2]);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::optional<MountEntry> mount_for(const std::string& path) {
  auto resolved = canonical(path);
  struct stat info {};
  // A path that does not resolve or cannot be stat'ed has no mount.
  if (!resolved || ::stat(resolved->c_str(), &info) != 0) return std::nullopt;
  std::optional<MountEntry> best;
  bool best_same_device = false;
  for (auto& mount : read_mounts()) {
    if (!under(*resolved, mount.mount_point)) continue;
    bool same_device = mount.major == major(info.st_dev) && mount.minor == minor(info.st_dev);
    // A mount on the path's own device beats any other; among equals, the longer mount point wins,
    // and on equal length the later one wins, so the mount stacked on top at that point is chosen.
    bool better =
        !best || (same_device && !best_same_device) ||
        (same_device == best_same_device && mount.mount_point.size() >= best->mount_point.size());
    if (better) {
      best = mount;
      best_same_device = same_device;
    }
  }
  return best;
}

std::vector<DiskCounters> read_physical_disks() {
  std::vector<DiskCounters> disks;
  auto text = read_file("/proc/diskstats");
  if (!text) return disks;
  for (auto line : split(*text, '\n')) {
    auto counters = parse_diskstats_line(line);
    if (!counters) continue;
    // /sys/block lists whole disks only; virtual ones resolve under /devices/virtual/.
    auto folder = canonical("/sys/block/" + counters->name);
    if (!folder || folder->find("/devices/virtual/") != std::string::npos) continue;
    disks.push_back(std::move(*counters));
  }
  return disks;
}

std::optional<DiskCounters> read_disk(const std::string& name) {
  auto text = read_file("/proc/diskstats");
  if (!text) return std::nullopt;
  for (auto line : split(*text, '\n')) {
    auto counters = parse_diskstats_line(line);
    if (counters && counters->name == name) return counters;
  }
  return std::nullopt;
}

std::optional<std::string> main_disk_name() {
  std::optional<MountEntry> root;
  for (auto& mount : read_mounts())
    if (mount.mount_point == "/") root = mount;
  if (root) {
    unsigned major_number = root->major, minor_number = root->minor;
    // Btrfs and similar report an anonymous device; the mount source names the real one.
    struct stat source {};
    // Major number 0 marks an anonymous device; a /dev block-device source then supplies the real
    // major and minor.
    if (major_number == 0 && root->source.rfind("/dev/", 0) == 0 &&
        ::stat(root->source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
      major_number = major(source.st_rdev);
      minor_number = minor(source.st_rdev);
    }
    if (major_number != 0) {
      if (auto folder = sysfs_folder(major_number, minor_number)) {
        // The derived name must also appear in diskstats; otherwise the busiest physical disk is
        // used instead.
        if (auto name = whole_disk_from(*folder); name && read_disk(*name)) return name;
      }
    }
  }
  return busiest_physical_disk();
}

}  // namespace compat
