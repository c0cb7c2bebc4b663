/*
 * Parses sampling tools' text output into numbers and records. split_lines and
 * parse_unsigned_decimal are the shared base: several readers split output into lines, pick a line
 * by label or position, and convert fields through the integer or float parsers, with KiB and time
 * values combined by saturating arithmetic. Readers returning Result fail with a fixed sentence;
 * the rest fall back to zero, a default or an empty optional.
 */
#include "collectors/macos/parsers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "util/saturating.h"
#include "util/text.h"

namespace orvane {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Stops once start passes the end, so empty input gives no lines and a trailing LF adds none:
  // for "a\nb\n" start reaches 4, the size, after "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A CR is stripped only before an LF; a CR ending an unterminated final line stays in it.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

Result<uint64_t> parse_unsigned_decimal(std::string_view text) {
  // Only one '+' is dropped: "+" alone becomes empty and fails, and "++1" fails as an invalid
  // digit.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return Failure{"cannot parse integer from empty string"};
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Failure{"invalid digit found in string"};
    const auto digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying that value*10+digit fits: with value 1844674407370955161, digit 5
    // gives exactly the uint64 maximum and passes, digit 6 fails.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      return Failure{"number too large to fit in target type"};
    }
    value = value * 10 + digit;
  }
  return value;
}

namespace {

// Decimal float in the usual forms ("5.12", "-3", "1e5", "inf"); the whole text must be used.
std::optional<float> parse_float32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The '+' is dropped because from_chars rejects it; a '-' is passed through and accepted.
  if (text.front() == '+') text.remove_prefix(1);
  float value = 0.0f;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars refuses values beyond float's range; the usual reading is infinity or zero.
    double wide = 0.0;
    auto [wide_end, wide_error] = std::from_chars(text.data(), text.data() + text.size(), wide);
    // Text beyond even double's range fails here too and yields nothing.
    if (wide_error != std::errc() || wide_end != text.data() + text.size()) return std::nullopt;
    return static_cast<float>(wide);
  }
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Unlike parse_float32, no '+' is stripped; empty or out-of-range text yields nothing.
std::optional<double> parse_float64(std::string_view text) {
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Finds "% label" and reads the number back to the nearest ':' or space before it: in "CPU usage:
// 5.12% user, 3.40% sys" with "sys", the last space before the '%' precedes "3.40", giving 3.40.
std::optional<float> parse_cpu_component(std::string_view line, std::string_view label) {
  std::string pattern = "% ";
  pattern += label;
  const size_t at = line.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t bound = line.substr(0, at).find_last_of(": ");
  const size_t start = bound == std::string_view::npos ? 0 : bound + 1;
  return parse_float32(trim(line.substr(start, at - start)));
}

Result<CpuReading> read_cpu_line(std::string_view top_output) {
  const Failure unreadable{"Could not read CPU reserve."};
  const auto lines = split_lines(top_output);
  // Searches from the last line so the latest "CPU usage:" line is used; only that line is
  // examined, and if it is unreadable no earlier line is tried.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->find("CPU usage:") == std::string_view::npos) continue;
    // A line that contains the label without starting with it (after leading spaces) fails at once
    // instead of being skipped.
    if (!trim_start(*it).starts_with("CPU usage:")) return unreadable;
    const auto user = parse_cpu_component(*it, "user");
    const auto sys = parse_cpu_component(*it, "sys");
    const auto idle = parse_cpu_component(*it, "idle");
    if (!user || !sys || !idle) return unreadable;
    return CpuReading{*user, *sys, *idle};
  }
  return unreadable;
}

Result<uint64_t> read_total_memory(std::string_view sysctl_output) {
  auto total = parse_unsigned_decimal(trim(sysctl_output));
  if (!total) return Failure{"Could not parse total memory: " + total.error()};
  return total;
}

// Only the first line is read: "(page size of 4096 bytes)" gives 4096; a missing lead, missing "
// bytes" or bad number gives 16384.
uint64_t read_page_size(std::string_view vm_stat_output) {
  constexpr uint64_t kDefaultPageSize = 16384;
  const auto lines = split_lines(vm_stat_output);
  if (lines.empty()) return kDefaultPageSize;
  const std::string_view first = lines.front();
  constexpr std::string_view kLead = "page size of ";
  const size_t lead = first.find(kLead);
  if (lead == std::string_view::npos) return kDefaultPageSize;
  const size_t start = lead + kLead.size();
  const size_t end = first.find(" bytes", start);
  if (end == std::string_view::npos) return kDefaultPageSize;
  auto size = parse_unsigned_decimal(first.substr(start, end - start));
  return size ? size.value() : kDefaultPageSize;
}

// Takes the first line starting with label and keeps only the digits after its first colon, so
// "Pages free:   12,345." yields 12345; no match, no colon, no digits or overflow yields 0.
uint64_t parse_vm_pages(std::string_view text, std::string_view label) {
  for (std::string_view line : split_lines(text)) {
    if (!line.starts_with(label)) continue;
    const size_t first_colon = line.find(':');
    if (first_colon == std::string_view::npos) return 0;
    std::string_view part = line.substr(first_colon + 1);
    // Cuts at a second colon so later fields on the same line are not merged into the number.
    part = part.substr(0, part.find(':'));
    std::string digits;
    for (char c : part) {
      if (c >= '0' && c <= '9') digits += c;
    }
    auto pages = parse_unsigned_decimal(digits);
    return pages ? pages.value() : 0;
  }
  return 0;
}

// Finds "label = ", reads the run of digits and dots, then a unit letter: "used = 512.50M" gives
// 512.5 * 1048576 = 537395200 bytes.
std::optional<uint64_t> parse_swap_bytes(std::string_view text, std::string_view label) {
  std::string pattern(label);
  pattern += " = ";
  const size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = trim_start(text.substr(at + pattern.size()));
  size_t run = 0;
  while (run < rest.size() && ((rest[run] >= '0' && rest[run] <= '9') || rest[run] == '.')) ++run;
  const auto number = parse_float64(rest.substr(0, run));
  if (!number) return std::nullopt;
  rest = trim_start(rest.substr(run));
  double multiplier = 1048576.0;  // a bare number at the very end is megabytes
  if (!rest.empty()) {
    switch (rest.front()) {
      case 'G':
      case 'g':
        multiplier = 1073741824.0;
        break;
      case 'M':
      case 'm':
        multiplier = 1048576.0;
        break;
      case 'K':
      case 'k':
        multiplier = 1024.0;
        break;
      // Any other following character leaves the number unscaled, as bytes.
      default:
        multiplier = 1.0;
    }
  }
  return saturating_u64_from_double(std::round(*number * multiplier));
}

// The text must be a plain unsigned decimal: "4" gives 4096 bytes.
Result<uint64_t> parse_kib(std::string_view text, std::string_view label) {
  auto kib = parse_unsigned_decimal(text);
  if (!kib) return Failure{"Could not parse " + std::string(label) + ": " + kib.error()};
  return saturating_mul(kib.value(), 1024);
}

Result<StorageReading> read_storage_line(std::string_view df_output) {
  const auto lines = split_lines(df_output);
  // The first line is the header; the second is the data row.
  if (lines.size() < 2) return Failure{"Could not read root storage information."};
  const auto fields = split_whitespace(lines[1]);
  // Columns two to four are read as KiB and the sixth as the volume; each is checked in turn, so
  // the first bad column names the failure.
  if (fields.size() < 6) return Failure{"Root storage information was incomplete."};
  StorageReading reading;
  auto total = parse_kib(fields[1], "total storage");
  if (!total) return Failure{total.error()};
  auto used = parse_kib(fields[2], "used storage");
  if (!used) return Failure{used.error()};
  auto available = parse_kib(fields[3], "available storage");
  if (!available) return Failure{available.error()};
  reading.total_bytes = total.value();
  reading.used_bytes = used.value();
  reading.available_bytes = available.value();
  reading.volume = std::string(fields[5]);
  return reading;
}

// Overwritten on each line whose last field parses, so the last numeric line wins and lines ending
// in a word are skipped.
float read_disk_throughput(std::string_view iostat_output) {
  float throughput = 0.0f;
  for (std::string_view line : split_lines(iostat_output)) {
    const auto fields = split_whitespace(line);
    if (fields.empty()) continue;
    if (auto value = parse_float32(fields.back())) throughput = *value;
  }
  return throughput;
}

// "2-03:04:05" gives 3*3600 + 4*60 + 5 = 11045, plus 2*86400, for 183845 seconds.
std::optional<uint64_t> parse_elapsed_seconds(std::string_view text) {
  uint64_t days = 0;
  std::string_view clock = text;
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto parsed = parse_unsigned_decimal(text.substr(0, dash));
    if (!parsed) return std::nullopt;
    days = parsed.value();
    clock = text.substr(dash + 1);
  }
  std::vector<uint64_t> pieces;
  size_t start = 0;
  while (true) {
    const size_t colon = clock.find(':', start);
    // When colon is npos, colon - start wraps to a huge length that substr clamps to the rest of
    // the text.
    auto piece = parse_unsigned_decimal(clock.substr(start, colon - start));
    // An empty piece, as in "1::2" or a trailing colon, fails because the empty string does not
    // parse.
    if (!piece) return std::nullopt;
    pieces.push_back(piece.value());
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  uint64_t seconds = 0;
  if (pieces.size() == 2) {
    seconds = saturating_add(saturating_mul(pieces[0], 60), pieces[1]);
  } else if (pieces.size() == 3) {
    seconds = saturating_add(
        saturating_add(saturating_mul(pieces[0], 3600), saturating_mul(pieces[1], 60)), pieces[2]);
  } else {
    // A bare number has one piece and four pieces are too many; both yield nothing.
    return std::nullopt;
  }
  return saturating_add(seconds, saturating_mul(days, 86400));
}

// Columns are pid, rss in KiB, cpu percent, elapsed time and user, then the command; words from
// the sixth token on are rejoined with single spaces, so runs of spaces inside the command
// collapse.
std::vector<ProcessInfo> read_process_lines(std::string_view ps_output) {
  std::vector<ProcessInfo> processes;
  for (std::string_view line : split_lines(ps_output)) {
    const auto tokens = split_whitespace(line);
    if (tokens.size() < 6) continue;  // five columns and at least one word of command
    ProcessInfo process;
    int pid = 0;
    const auto parsed = std::from_chars(tokens[0].data(), tokens[0].data() + tokens[0].size(), pid);
    // A pid that is not a positive integer is not stored, but the record is still kept.
    if (parsed.ec == std::errc{} && parsed.ptr == tokens[0].data() + tokens[0].size() && pid > 0) {
      process.pid = pid;
    }
    auto rss = parse_kib(tokens[1], "process memory");
    // Unreadable rss or cpu become 0 rather than dropping the line; an unreadable elapsed time
    // stays empty.
    process.rss_bytes = rss ? rss.value() : 0;
    process.cpu_percent = parse_float32(tokens[2]).value_or(0.0f);
    process.elapsed_seconds = parse_elapsed_seconds(tokens[3]);
    process.user = std::string(tokens[4]);
    process.command = std::string(tokens[5]);
    for (size_t i = 6; i < tokens.size(); ++i) {
      process.command += ' ';
      process.command += tokens[i];
    }
    processes.push_back(std::move(process));
  }
  return processes;
}

}  // namespace orvane
