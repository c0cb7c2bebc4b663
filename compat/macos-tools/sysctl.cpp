// sysctl [-n] hw.memsize | vm.swapusage: the two values the sampler asks for, from /proc/meminfo.

#include <cstdint>
#include <string>

#include "proc_readers.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

// Unknown names give nullopt so the caller can report them and go on. For SwapTotal 2 GiB and
// SwapFree 1.5 GiB the text is "total = 2048.00M  used = 512.00M  free = 1536.00M".
std::optional<std::string> value_of(std::string_view name, const MemInfo& memory) {
  if (name == "hw.memsize") return std::to_string(memory.bytes("MemTotal"));
  if (name == "vm.swapusage") {
    constexpr double kMiB = 1024.0 * 1024.0;
    uint64_t total = memory.bytes("SwapTotal");
    // minus keeps used at or below total, so the free figure total - used cannot wrap.
    uint64_t used = minus(total, memory.bytes("SwapFree"));
    std::string text;
    appendf(text, "total = %.2fM  used = %.2fM  free = %.2fM", static_cast<double>(total) / kMiB,
            static_cast<double>(used) / kMiB, static_cast<double>(total - used) / kMiB);
    return text;
  }
  return std::nullopt;
}

}  // namespace

int run_sysctl(const Arguments& arguments) {
  bool value_only = false;
  size_t first = 0;
  if (first < arguments.size() && arguments[first] == "-n") {
    value_only = true;
    ++first;
  }
  // At least one name is required, and a leading '-' is refused, so "-n -n" and "-a" get the usage
  // text.
  if (first == arguments.size() || arguments[first].empty() || arguments[first][0] == '-') {
    complain("sysctl", "give the names to read");
    complain("usage", "sysctl [-n] hw.memsize | vm.swapusage ...");
    return kUsage;
  }
  auto memory = MemInfo::read();
  if (!memory.has("MemTotal")) {
    complain("sysctl", "cannot read /proc/meminfo");
    return 1;
  }
  std::string out;
  int status = 0;
  // Unknown names set status 1 but the known ones are still printed, and all output goes out in
  // one write.
  for (size_t i = first; i < arguments.size(); ++i) {
    auto value = value_of(arguments[i], memory);
    if (!value) {
      complain("sysctl", "unknown oid '" + std::string(arguments[i]) + "'");
      status = 1;
      continue;
    }
    if (!value_only) out.append(arguments[i]).append(": ");
    out += *value + "\n";
  }
  if (!write_stdout(out)) return 1;
  return status;
}

}  // namespace compat
