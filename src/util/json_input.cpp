#include "util/json_input.h"

namespace orvane {
namespace {

// Whether `text` opens more than `limit` arrays and objects at once, outside strings. Brackets
// that do not match are left to the parser to refuse.
bool nests_deeper_than(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

ParsedJson parse_bounded_json(std::string_view text) {
  // The parser takes a NUL for the end of the input and would accept what precedes it.
  if (text.find('\0') != std::string_view::npos) {
    return {nlohmann::json(nlohmann::json::value_t::discarded), JsonFault::kNotJson};
  }
  if (nests_deeper_than(text, kMaxJsonDepth)) {
    return {nlohmann::json(nlohmann::json::value_t::discarded), JsonFault::kTooDeep};
  }
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return {std::move(value), JsonFault::kNotJson};
  return {std::move(value), JsonFault::kNone};
}

}  // namespace orvane
