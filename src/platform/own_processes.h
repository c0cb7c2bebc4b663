#pragma once

#include <set>
#include <span>
#include <string>

// Orvane's own processes, so that its report never counts them as the user's applications: the
// app itself (which runs a web view) and the web view's helper processes.
namespace orvane::platform {

struct ProcessEntry {
  int pid = 0;
  int parent = 0;
  std::string name;  // the kernel's short name of the program (at most 15 bytes on Linux)
};

// The ids of the processes named `own_name` or `own_name`-window (the app's window program) and
// of the web engine helpers they started
// ("WebKit…" or "WPE…" processes whose parent is one of them). Other children, such as an
// application a care action reopened, stay the user's.
std::set<int> own_process_ids(std::span<const ProcessEntry> processes, const std::string& own_name);

// The same for the processes running now, with this program's own short name; empty where the
// process table cannot be read. Each build platform reads its own process table
// (linux/own_processes.cpp: /proc).
std::set<int> orvane_process_ids();

}  // namespace orvane::platform
