#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Describes the first invalid UTF-8 sequence in `text`, or nothing when the whole text is valid.
// Overlong forms, surrogates and code points above U+10FFFF count as invalid.
std::optional<std::string> describe_invalid_utf8(std::string_view text);

}  // namespace orvane
