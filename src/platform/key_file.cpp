/*
 * Splits key-file text into meaningful lines, and those lines into a trimmed key and value; all
 * results are views into the caller's text, which must outlive them.
 */
#include "platform/key_file.h"

#include "util/text.h"

namespace orvane::platform {

std::vector<std::string_view> key_file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // <= keeps a last line that has no newline; text ending in '\n' leaves an empty final piece that
  // is dropped as blank.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view bare = trim(line);
    if (bare.empty() || bare.starts_with('#')) continue;
    lines.push_back(bare);
  }
  return lines;
}

std::optional<KeyValue> split_key_value(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // "a = b=c" gives key "a" and value "b=c".
  return KeyValue{trim(line.substr(0, equals)), trim(line.substr(equals + 1))};
}

}  // namespace orvane::platform
