#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Describes the first invalid UTF-8 sequence in `text`, or nothing when the whole text is valid.
// Overlong forms, surrogates and code points above U+10FFFF count as invalid.
std::optional<std::string> describe_invalid_utf8(std::string_view text);

// Outside text (a process or application name) made harmless for a terminal: control characters
// become visible escapes, "\x1b" for C0 controls and DEL, "\u009b" for C1 controls, and each byte
// that is not UTF-8 becomes "\xNN". Everything else, backslashes included, stays as it is.
std::string terminal_safe(std::string_view text);

}  // namespace orvane
