/*
 * Reads the kernel's /proc text files and a few clock and system constants, and turns each into
 * plain numbers or records. read_file is the base of every parser here: each reader calls it once,
 * splits the text with the text.h helpers and parses fields with parse_u64. A vanished or
 * unreadable file therefore yields an empty result or zeros rather than an error. MemInfo and
 * VmCounters fill a name-to-value map once in read(), while read_cpu_ticks, read_proc_stat and
 * uptime_seconds each return one sample. list_pids supplies the ids that callers pass to
 * read_proc_stat, which can still fail for a process that exited in between.
 */
#include "proc_readers.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "text.h"

namespace compat {

std::optional<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  // The loop reads until end of file instead of asking for a size first, so a file of any length
  // is read whole, 8 KiB at a time.
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal that interrupts the read restarts it instead of failing the whole file.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> read_link(const std::string& path) {
  std::string target(256, '\0');
  while (true) {
    // readlink adds no terminating NUL and returns at most size bytes. A result that fills the
    // buffer may be cut short, so only a strictly shorter result counts as complete.
    ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0) return std::nullopt;
    if (static_cast<size_t>(got) < target.size()) {
      target.resize(static_cast<size_t>(got));
      return target;
    }
    // The buffer doubles from 256 to 512 and on up to 65536; a link that still fills 65536 bytes
    // is given up.
    if (target.size() >= 65536) return std::nullopt;
    target.resize(target.size() * 2);
  }
}

void sleep_seconds(double seconds) {
  if (seconds <= 0) return;
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  // Example: 1.75 s with tv_nsec at 400000000 adds 1 to tv_sec and makes tv_nsec 1150000000, which
  // the carry below turns into one more second and 150000000.
  auto whole = static_cast<time_t>(seconds);
  until.tv_sec += whole;
  until.tv_nsec += static_cast<long>((seconds - static_cast<double>(whole)) * 1e9);
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  // The deadline is absolute, so a sleep cut short by a signal resumes toward the same end time
  // instead of starting the full duration again.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

double monotonic_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

uint64_t page_size_bytes() {
  long size = ::sysconf(_SC_PAGESIZE);
  // If sysconf fails, 4096 bytes and 100 ticks are used so that callers never divide by zero.
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

uint64_t clock_ticks_per_second() {
  long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 100;
}

MemInfo MemInfo::read() {
  MemInfo info;
  auto text = read_file("/proc/meminfo");
  if (!text) return info;
  for (auto line : split(*text, '\n')) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto fields = split_fields(line.substr(colon + 1));
    if (fields.empty()) continue;
    auto value = parse_u64(fields[0]);
    if (!value) continue;
    // Values carrying "kB" are KiB; the few without a unit (HugePages_*) are counts.
    uint64_t scale = fields.size() > 1 && fields[1] == "kB" ? 1024 : 1;
    // The key is the text before the colon. "MemTotal: 16384 kB" is stored as 16777216. A repeated
    // key keeps its last value.
    info.values_[std::string(line.substr(0, colon))] = *value * scale;
  }
  return info;
}

uint64_t MemInfo::bytes(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

VmCounters VmCounters::read() {
  VmCounters counters;
  auto text = read_file("/proc/vmstat");
  if (!text) return counters;
  for (auto line : split(*text, '\n')) {
    auto fields = split_fields(line);
    // Only lines made of exactly a name and a value are taken.
    if (fields.size() != 2) continue;
    if (auto value = parse_u64(fields[1])) counters.values_[std::string(fields[0])] = *value;
  }
  return counters;
}

uint64_t VmCounters::get(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

std::optional<CpuTicks> read_cpu_ticks() {
  auto text = read_file("/proc/stat");
  if (!text) return std::nullopt;
  for (auto line : split(*text, '\n')) {
    auto fields = split_fields(line);
    // Only the aggregate line is read; per-core lines begin "cpu0", "cpu1" and so on, which do not
    // equal "cpu".
    if (fields.empty() || fields[0] != "cpu") continue;
    uint64_t value[8] = {};
    // A short line leaves its missing columns at 0.
    for (size_t i = 0; i < 8 && i + 1 < fields.size(); ++i)
      value[i] = parse_u64(fields[i + 1]).value_or(0);
    // user nice system idle iowait irq softirq steal; guest time is already inside user.
    CpuTicks ticks;
    ticks.user = value[0] + value[1];
    ticks.system = value[2] + value[5] + value[6] + value[7];
    ticks.idle = value[3] + value[4];
    return ticks;
  }
  return std::nullopt;
}

double uptime_seconds() {
  auto text = read_file("/proc/uptime");
  if (!text) return 0;
  char* end = nullptr;
  double seconds = std::strtod(text->c_str(), &end);
  // strtod stops after the first number on the line, so only the first value is used; if nothing
  // parses, or the value is negative, the result is 0.
  return end == text->c_str() || seconds < 0 ? 0 : seconds;
}

std::optional<ProcStat> read_proc_stat(int pid) {
  auto text = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  // The name sits in parentheses and may itself hold spaces and parentheses: the last ')' ends it.
  size_t open = text->find('(');
  // rfind rather than find, so a ')' inside the name cannot end it early.
  size_t close = text->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  // rest[0] is field 3 (state); field N is rest[N - 3]. Only fields 3 to 24 are read, so only
  // they are kept: every top and ps run reads this file for every process.
  constexpr size_t kKept = 22;
  std::array<std::string_view, kKept> rest;
  size_t count = 0;
  std::string_view after = std::string_view(*text).substr(close + 1);
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  // Tokenising stops after 22 fields, so the long tail of the line is never scanned.
  for (size_t i = 0; i < after.size() && count < kKept;) {
    while (i < after.size() && is_space(after[i])) ++i;
    size_t start = i;
    while (i < after.size() && !is_space(after[i])) ++i;
    if (i > start) rest[count++] = after.substr(start, i - start);
  }
  if (count < kKept) return std::nullopt;
  // field(N) follows the kernel's 1-based numbering: field(14) is rest[11]. A field that does not
  // parse reads as 0.
  auto field = [&](size_t number) -> uint64_t { return parse_u64(rest[number - 3]).value_or(0); };
  ProcStat stat;
  stat.pid = pid;
  stat.comm = text->substr(open + 1, close - open - 1);
  stat.state = rest[0].empty() ? '?' : rest[0][0];
  stat.parent = static_cast<int>(field(4));
  stat.flags = field(9);
  stat.cpu_ticks = field(14) + field(15);
  stat.threads = field(20);
  stat.start_ticks = field(22);
  stat.virtual_bytes = field(23);
  // Resident size stays in pages; callers multiply by the page size.
  stat.resident_pages = field(24);
  return stat;
}

std::vector<int> list_pids() {
  std::vector<int> pids;
  DIR* dir = ::opendir("/proc");
  if (!dir) return pids;
  while (dirent* entry = ::readdir(dir)) {
    // Non-numeric entries such as "self" fail parse_u64 and are skipped.
    auto value = parse_u64(entry->d_name);
    if (value && *value > 0 && *value <= 0x3FFFFFFF) pids.push_back(static_cast<int>(*value));
  }
  ::closedir(dir);
  // readdir returns entries in no set order; sorting makes the list ascending.
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace compat
