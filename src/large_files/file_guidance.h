#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct FileGuidance {
  bool can_trash = false;
  std::string_view guidance;
};

// Whether a found file may be moved to the Trash, and the sentence the page shows beside it.
// `age_seconds` is whole seconds since the file was modified; nothing when the time lies in the
// future or cannot be read (counted as recent).
FileGuidance judge_file(std::string_view category, std::string_view path,
                        std::optional<uint64_t> age_seconds);

}  // namespace orvane
