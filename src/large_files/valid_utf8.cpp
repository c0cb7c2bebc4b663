/*
 * Copies bytes into a string, keeping each well-formed UTF-8 sequence as it is and writing one
 * U+FFFD for each run that breaks off or never starts a valid sequence.
 */
#include "large_files/valid_utf8.h"

namespace orvane {

std::string to_valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(static_cast<char>(lead));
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
    }
    size_t valid = length == 0 ? 0 : 1;  // bytes of the sequence accepted so far
    while (valid > 0 && valid < length && i + valid < n) {
      const auto byte = static_cast<unsigned char>(bytes[i + valid]);
      // Only the second byte has a narrowed range; every later continuation byte may be anything
      // from 80 to BF.
      const unsigned char lo = valid == 1 ? low : 0x80;
      const unsigned char hi = valid == 1 ? high : 0xBF;
      if (byte < lo || byte > hi) break;
      ++valid;
    }
    if (length != 0 && valid == length) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text.append(kReplacement);
      // For example, E2 82 41 accepts E2 and 82 and then stops at 41, so one U+FFFD covers two
      // bytes and 41 is copied next; a lone 80 has length 0 and is replaced by itself.
      i += valid == 0 ? 1 : valid;
    }
  }
  return text;
}

}  // namespace orvane
