#include "process_table.h"

#include <unistd.h>

#include "text.h"

namespace compat {

std::optional<uint32_t> effective_uid(int pid) {
  auto status = read_file("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  // The first line that starts with "Uid:", found without splitting the whole file into lines.
  std::string_view text = *status;
  size_t at = text.substr(0, 4) == "Uid:" ? 0 : text.find("\nUid:");
  if (at == std::string_view::npos) return std::nullopt;
  if (at != 0) ++at;
  std::string_view line = text.substr(at + 4);
  line = line.substr(0, line.find('\n'));
  auto fields = split_fields(line);
  if (fields.size() < 2) return std::nullopt;
  auto uid = parse_u64(fields[1]);
  if (!uid || *uid > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*uid);
}

ProcessFacts read_process_facts(const ProcStat& stat) {
  std::string folder = "/proc/" + std::to_string(stat.pid);
  ProcessFacts facts;
  facts.pid = stat.pid;
  facts.short_name = stat.comm;
  // Their link and command line would read as nothing; about half a machine's processes are
  // kernel threads, and every ps run would ask for both.
  if (stat.kernel_thread()) return facts;
  if (auto target = read_link(folder + "/exe")) {
    // The running program was replaced or removed on disk; its path is still the one to show.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target->size() > kDeleted.size() &&
        target->compare(target->size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      target->resize(target->size() - kDeleted.size());
    facts.executable = std::move(*target);
  }
  if (auto cmdline = read_file(folder + "/cmdline")) {
    auto pieces = split(*cmdline, '\0');
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    for (auto piece : pieces) facts.arguments.emplace_back(piece);
  }
  return facts;
}

std::vector<OwnProcess> own_processes() {
  const uint32_t me = static_cast<uint32_t>(::getuid());
  const int self = static_cast<int>(::getpid());
  DesktopApps apps = DesktopApps::load();
  std::vector<OwnProcess> processes;
  for (int pid : list_pids()) {
    if (pid == self) continue;
    auto stat = read_proc_stat(pid);
    if (!stat || stat->state == 'Z' || stat->state == 'X') continue;
    auto uid = effective_uid(pid);
    if (!uid || *uid != me) continue;
    auto facts = read_process_facts(*stat);
    OwnProcess process;
    process.pid = pid;
    process.parent = stat->parent;
    process.short_name = stat->comm;
    process.executable = facts.executable.value_or("");
    process.command = macos_command(facts, apps);
    if (auto browser = linux_browser(process.executable)) process.browser = std::string(*browser);
    processes.push_back(std::move(process));
  }
  return processes;
}

}  // namespace compat
