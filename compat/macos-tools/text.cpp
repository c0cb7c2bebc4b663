/*
 * Provides the formatting, splitting, number parsing and output helpers the tools share, writing
 * straight to the standard descriptors with write(2) rather than through stdio. Tools build their
 * whole output in memory with appendf and top_size, then hand it to write_stdout once, while
 * complain sends each error line on its own. split, split_fields and base_name return views into
 * the caller's text, so they stay valid only as long as that text does. printable relies on a
 * private UTF-8 checker, and none of these functions keep state between calls.
 */
#include "text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace compat {

// Formats into a 256-byte stack buffer first; vsnprintf reports the full length, so a 300-byte
// result takes a second pass straight into out, which needs va_start again because the first pass
// consumed args. A negative result appends nothing.
void appendf(std::string& out, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) return;
  if (static_cast<size_t>(needed) < sizeof small) {
    out.append(small, static_cast<size_t>(needed));
    return;
  }
  size_t start = out.size();
  // The extra byte holds the NUL that vsnprintf always writes; the resize below drops it.
  out.resize(start + static_cast<size_t>(needed) + 1);
  va_start(args, format);
  std::vsnprintf(out.data() + start, static_cast<size_t>(needed) + 1, format, args);
  va_end(args);
  out.resize(start + static_cast<size_t>(needed));
}

bool write_stdout(std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so the loop advances by what was written and retries
    // after EINTR.
    ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void complain(std::string_view tool, std::string_view message) {
  std::string line;
  line.append(tool).append(": ").append(message).push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // On any error or zero-byte write the message is dropped, since standard error is the only
    // place left to report it.
    if (written <= 0) return;
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

// Leading, trailing and repeated white space never yields a field, so empty or all-space text
// gives an empty vector.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// "a,,b," gives "a", "", "b", ""; empty text gives one empty piece, so file text ending in a line
// feed yields a final empty line.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying: "18446744073709551615" passes because 1844674407370955161 equals
    // (UINT64_MAX - 5) / 10, while a final digit of 6 fails.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view base_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t utf8_sequence_length(std::string_view text) {
  // text must not be empty, because the lead byte is read without a size check.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length;
  uint32_t code;
  // Lead bytes 0xC0, 0xC1, 0xF5 to 0xFF and bare continuation bytes fall to the final else and
  // return 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Only three- and four-byte forms need this check, since leads below 0xC2 already exclude
  // overlong two-byte forms; E0 80 80 decodes to 0 and is rejected.
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text[0]);
    size_t length = utf8_sequence_length(text);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      out.push_back('?');
      length = 1;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

// Divides by 1024 while above 9999, truncating: 10000 bytes gives "9K", and 17179869184 gives
// 16777216, then 16384, then "16G". Values past the last unit stay in P.
std::string top_size(uint64_t bytes) {
  static constexpr char kUnits[] = {'B', 'K', 'M', 'G', 'T', 'P'};
  size_t unit = 0;
  uint64_t value = bytes;
  while (value > 9999 && unit + 1 < sizeof kUnits) {
    value /= 1024;
    ++unit;
  }
  std::string out = std::to_string(value);
  out.push_back(kUnits[unit]);
  return out;
}

}  // namespace compat
