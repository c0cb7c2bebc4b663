// vm_stat: page counts in the layout of macOS vm_stat.
//
// What readers take from it is (free + inactive + speculative) × page size as the memory available
// to start new work, so those three lines split MemAvailable exactly: the truly free pages, then
// inactive pages, then the rest of what the kernel could reclaim.

#include <algorithm>
#include <cstdint>
#include <string>

#include "proc_readers.h"
#include "text.h"
#include "tools.h"

namespace compat {
namespace {

void line(std::string& out, const char* label, uint64_t value) {
  appendf(out, "%-30s%17llu.\n", label, static_cast<unsigned long long>(value));
}

}  // namespace

int run_vm_stat(const Arguments& arguments) {
  if (!arguments.empty()) {
    complain("vm_stat", "no options or interval are supported");
    complain("usage", "vm_stat");
    return kUsage;
  }
  auto memory = MemInfo::read();
  if (!memory.has("MemTotal")) {
    complain("vm_stat", "cannot read /proc/meminfo");
    return 1;
  }
  auto vm = VmCounters::read();
  const uint64_t page = page_size_bytes();
  auto pages = [&](const char* key) { return memory.bytes(key) / page; };

  uint64_t available =
      (memory.has("MemAvailable") ? memory.bytes("MemAvailable") : memory.bytes("MemFree")) / page;
  uint64_t free_pages = std::min(pages("MemFree"), available);
  uint64_t inactive = std::min(pages("Inactive"), available - free_pages);
  uint64_t speculative = available - free_pages - inactive;
  uint64_t wired = (memory.bytes("Unevictable") + memory.bytes("SUnreclaim") +
                    memory.bytes("KernelStack") + memory.bytes("PageTables")) /
                   page;
  // pgpgin and pgpgout count KiB.
  uint64_t kib_per_page = page / 1024 ? page / 1024 : 1;

  std::string out;
  appendf(out, "Mach Virtual Memory Statistics: (page size of %llu bytes)\n",
          static_cast<unsigned long long>(page));
  line(out, "Pages free:", free_pages);
  line(out, "Pages active:", pages("Active"));
  line(out, "Pages inactive:", inactive);
  line(out, "Pages speculative:", speculative);
  line(out, "Pages throttled:", 0);
  line(out, "Pages wired down:", wired);
  line(out, "Pages purgeable:", 0);
  line(out, "\"Translation faults\":", vm.get("pgfault"));
  line(out, "Pages copy-on-write:", 0);
  line(out, "Pages zero filled:", 0);
  line(out, "Pages reactivated:",
       vm.get("workingset_activate_anon") + vm.get("workingset_activate_file"));
  line(out, "Pages purged:", 0);
  line(out, "File-backed pages:", pages("Active(file)") + pages("Inactive(file)"));
  line(out, "Anonymous pages:", pages("Active(anon)") + pages("Inactive(anon)"));
  line(out, "Pages stored in compressor:", pages("Zswapped"));
  line(out, "Pages occupied by compressor:", pages("Zswap"));
  line(out, "Decompressions:", vm.get("zswpin"));
  line(out, "Compressions:", vm.get("zswpout"));
  line(out, "Pageins:", vm.get("pgpgin") / kib_per_page);
  line(out, "Pageouts:", vm.get("pgpgout") / kib_per_page);
  line(out, "Swapins:", vm.get("pswpin"));
  line(out, "Swapouts:", vm.get("pswpout"));
  return write_stdout(out) ? 0 : 1;
}

}  // namespace compat
