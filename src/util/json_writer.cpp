/*
 * Builds JSON by appending to one string: every value, key and container opening first calls
 * before_value, which places the comma from a per-container flag stack, while a pending key
 * suppresses it. Strings go through json_quote, which escapes them and repairs invalid UTF-8;
 * numbers are written with to_chars.
 */
#include "util/json_writer.h"

#include <charconv>
#include <cmath>

#include "util/utf8.h"

namespace orvane {

std::string json_quote(std::string_view text) {
  // JSON text is UTF-8: bytes that are not (a file name on Linux may hold any) are written as
  // U+FFFD, so one odd name can never make a whole answer unreadable.
  for (const char c : text) {
    // Only a byte of 0x80 or more can make text invalid UTF-8, so plain ASCII skips the check; the
    // repaired text passes it, so the recursion goes one level deep.
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (describe_invalid_utf8(text)) return json_quote(decode_utf8_lossy(text));
      break;
    }
  }
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::before_value() {
  // The value right after a key takes no comma; the key already placed one.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At top level the stack is empty and nothing is written between values.
  if (!has_element_.empty()) {
    if (has_element_.back()) out_ += ',';
    has_element_.back() = true;
  }
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  // Closing writes no comma; the parent's flag was set when this container opened. Calls must pair
  // with a begin, since pop_back needs an open container.
  out_ += '}';
  has_element_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  has_element_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  out_ += json_quote(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  out_ += json_quote(text);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

namespace {
template <class Number>
void append_number(std::string& out, Number number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  (void)error;  // 64 characters hold every shortest float, double and integer form
  out.append(buffer, end);
}
}  // namespace

JsonWriter& JsonWriter::value(float number) {
  // NaN and infinities are not JSON numbers; the null written instead still counts as an element
  // for commas.
  if (!std::isfinite(number)) return null();
  before_value();
  append_number(out_, number);  // shortest round-trip form for float
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  if (!std::isfinite(number)) return null();
  before_value();
  append_number(out_, number);
  return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
  before_value();
  append_number(out_, number);
  return *this;
}

JsonWriter& JsonWriter::value(uint64_t number) {
  before_value();
  append_number(out_, number);
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

// Takes part in comma placement like any value, but the text is inserted unchecked.
JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

}  // namespace orvane
