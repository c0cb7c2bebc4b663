#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The line syntax shared by desktop entries and trash records.
namespace orvane::platform {

// The lines that say something: CR LF endings and surrounding blanks removed, blank lines and
// comments left out.
std::vector<std::string_view> key_file_lines(std::string_view text);

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// A "key=value" line split at its first '=', both sides trimmed; none without a '='.
std::optional<KeyValue> split_key_value(std::string_view line);

}  // namespace orvane::platform
