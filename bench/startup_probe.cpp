/*
 * Measures start-up from Linux /proc. Elapsed time is the CLOCK_MONOTONIC time now minus the
 * launcher's nanosecond mark in ORVANE_BENCH_T0. Memory is the sum of the Pss lines of
 * smaps_rollup over this process and every descendant, which are found through a parent map read
 * from each /proc/PID/stat. print_measurement writes both values on one flushed line.
 */
#include "startup_probe.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::bench {
namespace {

// Parent of every process, from /proc/PID/stat (the field after the parenthesised name).
std::map<int, int> parents() {
  std::map<int, int> parent_of;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parent_of;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name in parentheses can hold spaces and ')', so the last ')' is used. end + 2 skips it
    // and the following space, leaving the state letter and then the parent pid.
    const auto end = text.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream rest(text.substr(end + 2));
    char state;
    int ppid;
    if (rest >> state >> ppid) parent_of[pid] = ppid;
  }
  closedir(proc);
  return parent_of;
}

uint64_t pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    // The number after the label, in kB as smaps_rollup reports it.
    if (line.starts_with("Pss:")) return std::strtoull(line.c_str() + 4, nullptr, 10);
  }
  // A process that has exited or cannot be read adds 0.
  return 0;
}

}  // namespace

double ms_since_launch() {
  const char* mark = std::getenv("ORVANE_BENCH_T0");
  if (mark == nullptr) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double now_ns = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
  // Example: a mark of 1,000,000,000 ns with now at 1,500,000,000 ns gives 500 ms.
  return (now_ns - std::strtod(mark, nullptr)) / 1e6;
}

uint64_t process_tree_pss_kib() {
  const auto parent_of = parents();
  std::vector<int> tree{getpid()};
  // Breadth-first over the parent map. The tree grows while it is walked, so an index is used
  // rather than iterators that push_back could invalidate.
  for (size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parent_of) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  uint64_t total = 0;
  for (int pid : tree) total += pss_kib(pid);
  return total;
}

void print_measurement(double load_ms, uint64_t pss_kib) {
  std::printf("load_ms=%.1f pss_kib=%llu\n", load_ms, static_cast<unsigned long long>(pss_kib));
  // Flushed at once, since the Orvane probe ends with std::_Exit, which does not flush stdio.
  std::fflush(stdout);
}

}  // namespace orvane::bench
