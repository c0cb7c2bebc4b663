#pragma once

// The processes of the system as the tools that act on them need them: who owns each, and the
// path macOS would show for it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proc_readers.h"
#include "process_paths.h"

namespace compat {

// Effective user id from /proc/PID/status.
std::optional<uint32_t> effective_uid(int pid);

// Executable and command line of one process.
ProcessFacts read_process_facts(const ProcStat& stat);

struct OwnProcess {
  int pid = 0;
  int parent = 0;
  std::string short_name;  // the kernel's name (at most 15 bytes)
  std::string executable;  // empty when unknown
  std::string command;     // the path macOS would show (ps's command)
  std::string browser;     // the linux layout's name of its browser (linux_browser), or empty
};

// The live processes of the user running this tool (zombies are not live), except this tool.
std::vector<OwnProcess> own_processes();

}  // namespace compat
