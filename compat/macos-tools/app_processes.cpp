/*
 * Picks out, from a table of this user's processes, those that belong to one application, either
 * by where their command path lies or by their browser field. application_processes matches
 * commands against the bundle folder. application_roots keeps only the main programs among those
 * whose parent is outside the group. browser_roots applies the same parent test to processes
 * grouped by OwnProcess::browser instead of by path.
 */
#include "app_processes.h"

#include <unordered_set>

namespace compat {

std::vector<const OwnProcess*> application_processes(const std::vector<OwnProcess>& processes,
                                                     std::string_view name) {
  const std::string folder = bundle_folder(name);
  std::vector<const OwnProcess*> found;
  for (auto& process : processes)
    if (process.command.compare(0, folder.size(), folder) == 0) found.push_back(&process);
  return found;
}

bool is_main_program(const OwnProcess& process, std::string_view name) {
  // Example: for a bundle folder ending in "Foo.app/", the command must start with
  // "Foo.app/Contents/MacOS/".
  const std::string folder = bundle_folder(name) + "Contents/MacOS/";
  if (process.command.compare(0, folder.size(), folder) != 0) return false;
  // Only a file sitting directly in Contents/MacOS counts, so a command like
  // ".../Contents/MacOS/sub/tool" is rejected by the '/' found after the folder.
  return process.command.find('/', folder.size()) == std::string::npos;
}

std::vector<const OwnProcess*> application_roots(const std::vector<OwnProcess>& processes,
                                                 std::string_view name) {
  auto members = application_processes(processes, name);
  // The pids of the group are collected first so the root test below is a set lookup rather than a
  // scan per process.
  std::unordered_set<int> member_ids;
  for (auto* process : members) member_ids.insert(process->pid);
  std::vector<const OwnProcess*> roots;
  for (auto* process : members)
    if (is_main_program(*process, name) && !member_ids.count(process->parent))
      roots.push_back(process);
  return roots;
}

std::vector<const OwnProcess*> browser_roots(const std::vector<OwnProcess>& processes,
                                             std::string_view name) {
  std::unordered_set<int> member_ids;
  for (auto& process : processes)
    if (process.browser == name) member_ids.insert(process.pid);
  std::vector<const OwnProcess*> roots;
  for (auto& process : processes)
    if (process.browser == name && !member_ids.count(process.parent)) roots.push_back(&process);
  return roots;
}

}  // namespace compat
