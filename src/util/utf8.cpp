#include "util/utf8.h"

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

}  // namespace

std::optional<std::string> describe_invalid_utf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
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
      return describe(text, i, 1);
    }
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= n) return describe(text, i, length);
      const auto byte = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (byte < lo || byte > hi) return describe(text, i, k + 1);
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace orvane
