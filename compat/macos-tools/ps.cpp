// ps -axo pid=,rss=,pcpu=,etime=,user=,comm= (and other lists of those columns, with ppid and
// args, the whole command line as the process gives it).
//
// %CPU is the share of one core used over a short interval measured here, because on macOS it is
// a decaying recent average; a lifetime average would call a long-idle browser busy forever.

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop_entries.h"
#include "proc_readers.h"
#include "process_paths.h"
#include "process_table.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

// The target time between the two /proc samples that %CPU compares, so any run that asks for %CPU
// lasts at least this long.
constexpr double kCpuInterval = 0.4;  // seconds: ten-millisecond ticks give 2.5 % steps

// The kind of value a column prints; several -o names map to the same kind.
enum class Column { kPid, kParent, kRss, kCpu, kElapsed, kUser, kCommand, kArguments };

// An empty header means the user wrote "name=", and the column prints no heading.
struct ColumnSpec {
  Column column;
  std::string header;
};

int usage(std::string_view problem) {
  complain("ps", problem);
  complain("usage",
           "ps -ax -o pid,ppid,rss,pcpu,etime,user,comm,args (any of those columns, '=' for no "
           "header)");
  return kUsage;
}

// "comm" and "ucomm" both print the macOS command path, and "args" and "command" both print the
// raw command line; only their headers differ.
std::optional<ColumnSpec> column_named(std::string_view name) {
  struct Known {
    std::string_view name;
    Column column;
    std::string_view header;
  };
  static constexpr Known kKnown[] = {
      {"pid", Column::kPid, "PID"},
      {"rss", Column::kRss, "RSS"},
      {"pcpu", Column::kCpu, "%CPU"},
      {"%cpu", Column::kCpu, "%CPU"},
      {"etime", Column::kElapsed, "ELAPSED"},
      {"user", Column::kUser, "USER"},
      {"comm", Column::kCommand, "COMM"},
      {"ucomm", Column::kCommand, "UCOMM"},
      {"ppid", Column::kParent, "PPID"},
      {"args", Column::kArguments, "ARGS"},
      {"command", Column::kArguments, "COMMAND"},
  };
  for (auto& known : kKnown)
    if (known.name == name) return ColumnSpec{known.column, std::string(known.header)};
  return std::nullopt;
}

std::optional<std::vector<ColumnSpec>> parse_columns(std::string_view list) {
  std::vector<ColumnSpec> columns;
  // Each comma piece is "name" or "name=header": "pid=" gives an empty header and "pid=Id" gives
  // "Id". Any unknown name fails the whole list.
  for (auto piece : split(list, ',')) {
    size_t equals = piece.find('=');
    auto spec = column_named(piece.substr(0, equals));
    if (!spec) return std::nullopt;
    if (equals != std::string_view::npos) spec->header = std::string(piece.substr(equals + 1));
    columns.push_back(std::move(*spec));
  }
  return columns;
}

// Example: 93784 s gives "1-02:03:04" and 65 s gives "01:05"; hours appear only when there are
// hours or days.
std::string elapsed_text(uint64_t seconds) {
  uint64_t days = seconds / 86400, hours = seconds % 86400 / 3600;
  uint64_t minutes = seconds % 3600 / 60, rest = seconds % 60;
  std::string out;
  if (days > 0) appendf(out, "%llu-", static_cast<unsigned long long>(days));
  if (days > 0 || hours > 0) appendf(out, "%02llu:", static_cast<unsigned long long>(hours));
  appendf(out, "%02llu:%02llu", static_cast<unsigned long long>(minutes),
          static_cast<unsigned long long>(rest));
  return out;
}

class UserNames {
 public:
  // Each uid is looked up once; the cache also keeps failed lookups, which fall back to the
  // decimal uid.
  const std::string& name(uint32_t uid) {
    auto it = names_.find(uid);
    if (it != names_.end()) return it->second;
    std::string name = std::to_string(uid);
    passwd entry{};
    passwd* found = nullptr;
    // An entry that does not fit these 16 KiB makes getpwuid_r fail, and the number is used
    // instead.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
      name = printable(found->pw_name);
    // A user name must stay one field.
    for (char& c : name)
      if (c == ' ') c = '_';
    // References into an unordered_map stay valid across later inserts, so the returned reference
    // remains usable while the cache grows.
    return names_.emplace(uid, std::move(name)).first->second;
  }

 private:
  std::unordered_map<uint32_t, std::string> names_;
};

// The arguments joined by spaces, as ps prints them; a process without any (a kernel thread)
// shows its name in brackets.
std::string command_line(const ProcessFacts& process) {
  std::string line;
  for (auto& argument : process.arguments) {
    if (!line.empty()) line.push_back(' ');
    line += argument;
  }
  // Both branches pass through printable, so control bytes in names or arguments never reach the
  // output raw.
  if (line.empty()) return "[" + printable(process.short_name) + "]";
  return printable(line);
}

}  // namespace

int run_ps(const Arguments& arguments) {
  bool all_users = false, without_terminal = false, everything = false;
  std::optional<std::vector<ColumnSpec>> columns;
  for (size_t i = 0; i < arguments.size(); ++i) {
    auto argument = arguments[i];
    // Each argument must be a dash cluster such as "-ax" or "-axo"; a lone "-" or a bare word is
    // rejected.
    if (argument.size() < 2 || argument[0] != '-') return usage("unexpected argument");
    for (size_t j = 1; j < argument.size(); ++j) {
      char flag = argument[j];
      if (flag == 'a')
        all_users = true;
      else if (flag == 'x')
        without_terminal = true;
      else if (flag == 'A' || flag == 'e')
        everything = true;
      else if (flag == 'o') {
        // The column list is the rest of the cluster ("-opid,rss") or the next argument ("-o
        // pid,rss"). The break below ends the cluster because -o has consumed the rest of it.
        std::string_view list = argument.substr(j + 1);
        if (list.empty()) {
          if (++i == arguments.size()) return usage("option -o needs a column list");
          list = arguments[i];
        }
        columns = parse_columns(list);
        if (!columns) return usage("unknown column in -o list");
        break;
      } else {
        return usage("unsupported option");
      }
    }
  }
  // Only the whole process table is offered: every caller asks for all processes.
  if (!(everything || (all_users && without_terminal)))
    return usage("select all processes with -ax");
  if (!columns) return usage("give the columns with -o");

  const uint64_t hz = clock_ticks_per_second();
  // Page count times this gives KiB; with 4096-byte pages each page adds 4.
  const uint64_t page_kib = page_size_bytes() / 1024;

  struct First {
    uint64_t cpu_ticks;
    uint64_t start_ticks;
  };
  bool wants_cpu = false, wants_command = false;
  for (auto& spec : *columns) {
    wants_cpu = wants_cpu || spec.column == Column::kCpu;
    wants_command = wants_command || spec.column == Column::kCommand;
  }
  // The first sample is keyed by pid and records the start time so that a reused id can be
  // detected later.
  std::unordered_map<int, First> first;
  double started = monotonic_seconds();
  if (wants_cpu)
    for (int pid : list_pids())
      if (auto stat = read_proc_stat(pid)) first[pid] = First{stat->cpu_ticks, stat->start_ticks};
  // Reading the desktop entries overlaps the interval instead of adding to it.
  DesktopApps apps = wants_command ? DesktopApps::load() : DesktopApps{};
  // Only the remainder of the interval is slept. If listing and loading took 0.15 s, the sleep is
  // 0.25 s; a negative remainder does not sleep at all.
  if (wants_cpu) sleep_seconds(kCpuInterval - (monotonic_seconds() - started));
  // The measured interval, not the nominal one, is the divisor, so oversleeping does not inflate
  // %CPU.
  double interval = monotonic_seconds() - started;
  double now_since_boot = uptime_seconds();

  UserNames users;
  std::string out;
  bool any_header = false;
  // Headers are printed only if at least one column has one, so "pid=,rss=" prints none.
  for (auto& spec : *columns) any_header = any_header || !spec.header.empty();
  if (any_header) {
    for (size_t c = 0; c < columns->size(); ++c) {
      const auto& spec = (*columns)[c];
      bool last = c + 1 == columns->size();
      switch (spec.column) {
        case Column::kPid:
        case Column::kParent:
          appendf(out, "%5s", spec.header.c_str());
          break;
        case Column::kRss:
          appendf(out, "%8s", spec.header.c_str());
          break;
        case Column::kCpu:
          appendf(out, "%5s", spec.header.c_str());
          break;
        case Column::kElapsed:
          appendf(out, "%11s", spec.header.c_str());
          break;
        case Column::kUser:
          appendf(out, "%-16s", spec.header.c_str());
          break;
        case Column::kCommand:
        case Column::kArguments:
          // The last text column is unpadded so that lines carry no trailing spaces.
          appendf(out, last ? "%s" : "%-16s", spec.header.c_str());
          break;
      }
      out.push_back(last ? '\n' : ' ');
    }
  }

  // A second listing, so processes born during the interval also appear, without a first sample.
  for (int pid : list_pids()) {
    auto stat = read_proc_stat(pid);
    if (!stat) continue;  // gone since the listing
    auto uid = effective_uid(pid);
    // An unreadable status file usually means the process has gone, and it is skipped.
    if (!uid) continue;
    double start_seconds = static_cast<double>(stat->start_ticks) / static_cast<double>(hz);
    // Age is clamped at 0 in case the start time reads later than the uptime.
    double age = now_since_boot > start_seconds ? now_since_boot - start_seconds : 0;

    double cpu_seconds;
    double over;
    auto before = first.find(pid);
    // A matching start time proves that the pid still names the same process.
    if (before != first.end() && before->second.start_ticks == stat->start_ticks) {
      // Example: with hz 100, 20 ticks gained over 0.4 s give 0.2 s of CPU, which is 50.0 %.
      cpu_seconds = static_cast<double>(minus(stat->cpu_ticks, before->second.cpu_ticks)) /
                    static_cast<double>(hz);
      over = interval;
    } else {  // born during the interval (or a reused id): its whole life so far
      cpu_seconds = static_cast<double>(stat->cpu_ticks) / static_cast<double>(hz);
      // A new process is charged its whole CPU time over its age, capped at the interval.
      over = age < interval ? age : interval;
    }
    // A span under a millisecond gives 0 rather than an enormous ratio.
    double cpu_percent = over > 0.001 ? cpu_seconds / over * 100.0 : 0.0;

    std::string command;
    for (size_t c = 0; c < columns->size(); ++c) {
      bool last = c + 1 == columns->size();
      switch ((*columns)[c].column) {
        case Column::kPid:
          appendf(out, "%5d", pid);
          break;
        case Column::kParent:
          appendf(out, "%5d", stat->parent);
          break;
        case Column::kRss:
          appendf(out, "%8llu", static_cast<unsigned long long>(stat->resident_pages * page_kib));
          break;
        case Column::kCpu:
          appendf(out, "%5.1f", cpu_percent);
          break;
        case Column::kElapsed:
          appendf(out, "%11s", elapsed_text(static_cast<uint64_t>(age)).c_str());
          break;
        case Column::kUser:
          appendf(out, "%-16s", users.name(*uid).c_str());
          break;
        case Column::kCommand:
          // The command is computed once per row even when both comm and ucomm are asked for.
          if (command.empty()) command = printable(macos_command(read_process_facts(*stat), apps));
          appendf(out, last ? "%s" : "%-16s", command.c_str());
          break;
        case Column::kArguments:
          appendf(out, last ? "%s" : "%-16s", command_line(read_process_facts(*stat)).c_str());
          break;
      }
      out.push_back(last ? '\n' : ' ');
    }
  }
  // Exit status 1 when writing the output fails.
  return write_stdout(out) ? 0 : 1;
}

}  // namespace compat
