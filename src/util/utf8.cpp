#include "util/utf8.h"

#include <cstdint>
#include <cstdio>

namespace orvane {
namespace {

std::string describe(std::string_view text, size_t offset, size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length && offset + i < text.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%02x", i == 0 ? "" : " ",
                  static_cast<unsigned char>(text[offset + i]));
    bytes += hex;
  }
  if (offset + length > text.size()) {
    return "incomplete UTF-8 sequence (" + bytes + ") at end of input, byte " +
           std::to_string(offset);
  }
  return "invalid UTF-8 sequence (" + bytes + ") at byte " + std::to_string(offset);
}

struct Sequence {
  bool valid = false;
  size_t length = 0;  // of the valid sequence, or of the bytes that show the fault
};

// The UTF-8 sequence that starts at `i` (which must be inside `text`).
Sequence read_sequence(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {true, 1};
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {false, 1};
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return {false, length};
    const auto byte = static_cast<unsigned char>(text[i + k]);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (byte < lo || byte > hi) return {false, k + 1};
  }
  return {true, length};
}

// How many bytes one replacement character stands for when the sequence at `i` is invalid: the
// longest start of a sequence that could still have been valid, at least one byte.
size_t invalid_part_length(std::string_view text, size_t i, const Sequence& sequence) {
  if (sequence.length <= 1) return 1;
  // Cut short by the end of the text: every byte up to there belonged to it.
  if (i + sequence.length > text.size()) return text.size() - i;
  // Otherwise the last byte shown is the one that broke it; it starts afresh.
  return sequence.length - 1;
}

uint32_t code_point_at(std::string_view text, size_t i, size_t length) {
  const auto byte = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k]));
  };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

bool is_unicode_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void append_hex(std::string& out, const char* form, unsigned value) {
  char escaped[12];
  std::snprintf(escaped, sizeof escaped, form, value);
  out += escaped;
}

}  // namespace

std::optional<std::string> describe_invalid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const Sequence sequence = read_sequence(text, i);
    if (!sequence.valid) return describe(text, i, sequence.length);
    i += sequence.length;
  }
  return std::nullopt;
}

std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const Sequence sequence = read_sequence(text, i);
    if (!sequence.valid) {
      append_hex(out, "\\x%02x", byte);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      append_hex(out, "\\x%02x", byte);
      ++i;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: C1 controls, which some terminals obey like escape sequences.
      append_hex(out, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, sequence.length));
      i += sequence.length;
    }
  }
  return out;
}

std::string decode_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Sequence sequence = read_sequence(text, i);
    if (sequence.valid) {
      out.append(text.substr(i, sequence.length));
      i += sequence.length;
    } else {
      out.append("\xEF\xBF\xBD");  // U+FFFD
      i += invalid_part_length(text, i, sequence);
    }
  }
  return out;
}

size_t utf8_cut_length(std::string_view text, size_t most) {
  size_t i = 0;
  while (i < text.size()) {
    const Sequence sequence = read_sequence(text, i);
    const size_t step = sequence.valid ? sequence.length : 1;
    if (i + step > most) break;
    i += step;
  }
  return i;
}

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const Sequence sequence = read_sequence(text, 0);
    if (!sequence.valid || !is_unicode_space(code_point_at(text, 0, sequence.length))) break;
    text.remove_prefix(sequence.length);
  }
  while (!text.empty()) {
    // Back to the start of the last character.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const Sequence sequence = read_sequence(text, start);
    if (!sequence.valid || start + sequence.length != text.size() ||
        !is_unicode_space(code_point_at(text, start, sequence.length)))
      break;
    text.remove_suffix(sequence.length);
  }
  return text;
}

}  // namespace orvane
