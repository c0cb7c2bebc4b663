// Fuzzes the whole reading of the sampling tools' output: the seven tool runs of one snapshot are
// answered with the pieces of the input, and the snapshot goes on through the evaluation, the JSON
// and the terminal text, as a Today report would.
//
// Input: the seven outputs in sampling order (top, sysctl hw.memsize, vm_stat, sysctl
// vm.swapusage, df, iostat, ps), separated by the byte 0x1e. A missing piece is empty output; a
// piece that is exactly the byte 0x15 stands for a tool that failed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "models/report_text.h"
#include "models/system_snapshot_json.h"
#include "models/today_orvane_json.h"
#include "today/read_today_orvane.h"

namespace {

constexpr char kSeparator = '\x1e';
constexpr std::string_view kToolFailed = "\x15";

std::vector<std::string> split_pieces(std::string_view input) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = input.find(kSeparator, start);
    pieces.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> pieces =
      split_pieces(std::string_view(reinterpret_cast<const char*>(data), size));
  size_t next = 0;
  auto recorded = [&](const std::string& program,
                      const std::vector<std::string>&) -> orvane::Result<std::string> {
    const std::string piece = next < pieces.size() ? pieces[next] : std::string();
    ++next;
    if (piece == kToolFailed) return orvane::Failure{program + " returned a non-zero status."};
    return piece;
  };
  auto report = orvane::read_today_orvane(recorded);
  if (report) {
    // Every text the report carries must survive both of its forms.
    (void)orvane::to_json(report.value());
    const std::string text = orvane::format_report_text(report.value());
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
    }
  }
  next = 0;
  auto snapshot = orvane::collect_system_snapshot(recorded);
  if (snapshot) (void)orvane::snapshot_to_json(snapshot.value());
  return 0;
}
