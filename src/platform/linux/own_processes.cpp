#include "platform/own_processes.h"

#include <dirent.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::platform {
namespace {

std::string read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(in ? text.size() : static_cast<size_t>(in.gcount()));
  return text;
}

// /proc/PID/stat: "pid (name) state ppid ...". The name may hold spaces and parentheses, so it
// ends at the last ')'.
std::optional<ProcessEntry> read_stat(int pid) {
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessEntry entry{pid, 0, stat.substr(open + 1, close - open - 1)};
  // After the name: a space, the state, a space, the parent's id.
  if (close + 4 >= stat.size()) return std::nullopt;
  const char* start = stat.data() + close + 4;
  const auto parsed = std::from_chars(start, stat.data() + stat.size(), entry.parent);
  if (parsed.ec != std::errc{}) return std::nullopt;
  return entry;
}

}  // namespace

std::set<int> orvane_process_ids() {
  std::string own_name = read_small_file("/proc/self/comm");
  while (!own_name.empty() && own_name.back() == '\n') own_name.pop_back();
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("/proc"), closedir);
  if (!folder) return {};
  std::vector<ProcessEntry> processes;
  while (const dirent* item = readdir(folder.get())) {
    const std::string_view name = item->d_name;
    int pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size()) continue;
    // A process that ended meanwhile is simply not there.
    if (auto entry = read_stat(pid)) processes.push_back(std::move(*entry));
  }
  return own_process_ids(processes, own_name);
}

}  // namespace orvane::platform
