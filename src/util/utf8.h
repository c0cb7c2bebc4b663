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

// `text` with every invalid UTF-8 sequence replaced by U+FFFD, one replacement for each maximal
// invalid part, as decoders that never fail do it.
std::string decode_utf8_lossy(std::string_view text);

// The length of the longest start of `text` of at most `most` bytes that splits no valid UTF-8
// sequence. Bytes of an invalid part count one by one, so text that is not UTF-8 is cut at the
// last byte that fits, and valid text stays valid.
size_t utf8_cut_length(std::string_view text, size_t most);

// Valid UTF-8 without the Unicode white space (White_Space property) at both ends.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace orvane
