#pragma once

// The stand-ins, one entry point each. Arguments exclude the program name; the result is the exit
// status. Invocations a tool does not answer get a usage message on standard error and kUsage.

#include <string_view>
#include <vector>

namespace compat {

using Arguments = std::vector<std::string_view>;

inline constexpr int kUsage = 64;  // EX_USAGE

int run_top(const Arguments& arguments);
int run_sysctl(const Arguments& arguments);
int run_vm_stat(const Arguments& arguments);
int run_df(const Arguments& arguments);
int run_iostat(const Arguments& arguments);
int run_ps(const Arguments& arguments);
int run_osascript(const Arguments& arguments);
int run_open(const Arguments& arguments);
int run_killall(const Arguments& arguments);

}  // namespace compat
