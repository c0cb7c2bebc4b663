/*
 * Measures free bytes on the data volume by running df -k and reading the fourth column (available
 * kibibytes) of its second line, the first row after the header.
 */
#include "storage_recovery/free_space.h"

#include "collectors/macos/parsers.h"
#include "platform/process.h"
#include "storage_recovery/file_system.h"
#include "util/saturating.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {

Result<uint64_t> root_free_space_bytes() {
  const std::string target =
      read_metadata("/System/Volumes/Data", /*follow=*/false) ? "/System/Volumes/Data" : "/";
  auto output = run_process("df", {"-k", target});
  if (!output) return Failure{"Could not measure free space: " + output.error()};
  if (!output.value().succeeded) return Failure{"Could not measure free space."};
  const std::string& text = output.value().standard_output;
  if (auto invalid = describe_invalid_utf8(text)) {
    return Failure{"Free-space output was not readable: " + *invalid};
  }
  const auto lines = split_lines(text);
  if (lines.size() < 2) return Failure{"Free-space output was incomplete."};
  std::string_view line = lines[1];
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto fields = split_whitespace(line);
  if (fields.size() < 4) return Failure{"Free-space output was incomplete."};
  auto kib = parse_unsigned_decimal(fields[3]);
  if (!kib) return Failure{"Could not parse free space: " + kib.error()};
  // For example, 1000 KiB gives 1024000 bytes; an overflowing product caps instead of wrapping.
  return saturating_mul(kib.value(), 1024);
}

}  // namespace orvane
