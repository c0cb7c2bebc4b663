#include "platform/own_processes.h"

namespace orvane::platform {
namespace {

bool is_engine_helper(const std::string& name) {
  return name.starts_with("WebKit") || name.starts_with("WPE");
}

}  // namespace

std::set<int> own_process_ids(std::span<const ProcessEntry> processes,
                              const std::string& own_name) {
  // The app's window runs in a program of its own, named after the app.
  const std::string window_name = own_name + "-window";
  std::set<int> own;
  for (const ProcessEntry& process : processes) {
    if (!own_name.empty() && (process.name == own_name || process.name == window_name)) {
      own.insert(process.pid);
    }
  }
  std::set<int> helpers;
  for (const ProcessEntry& process : processes) {
    if (is_engine_helper(process.name) && own.contains(process.parent)) helpers.insert(process.pid);
  }
  own.merge(helpers);
  return own;
}

}  // namespace orvane::platform
