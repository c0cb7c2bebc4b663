// One program answering under several names (top, sysctl, vm_stat, df, iostat, ps, osascript,
// open, killall): the name it was started by picks the tool. Started by its own name, the first
// argument picks it instead.

#include <exception>
#include <string>
#include <string_view>

#include "text.h"
#include "tools.h"

namespace {

struct Tool {
  std::string_view name;
  int (*run)(const compat::Arguments&);
};

constexpr Tool kTools[] = {
    {"top", compat::run_top},
    {"sysctl", compat::run_sysctl},
    {"vm_stat", compat::run_vm_stat},
    {"df", compat::run_df},
    {"iostat", compat::run_iostat},
    {"ps", compat::run_ps},
    {"osascript", compat::run_osascript},
    {"open", compat::run_open},
    {"killall", compat::run_killall},
};

int usage(std::string_view name) {
  compat::complain(name.empty() ? "macos-tools" : name,
                   "not a known tool; start this program as one of: top, sysctl, vm_stat, df, "
                   "iostat, ps, osascript, open, killall");
  return compat::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view name = argc > 0 && argv[0] ? compat::base_name(argv[0]) : std::string_view();
  compat::Arguments arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  if (name == "macos-tools" && !arguments.empty()) {
    name = arguments.front();
    arguments.erase(arguments.begin());
  }
  for (const auto& tool : kTools) {
    if (tool.name != name) continue;
    try {
      return tool.run(arguments);
    } catch (const std::exception& error) {
      compat::complain(name, error.what());
    } catch (...) {
      compat::complain(name, "unexpected failure");
    }
    return 1;
  }
  return usage(name);
}
