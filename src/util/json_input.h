#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvane {

// The deepest nesting of arrays and objects accepted from outside. Real requests nest two or three
// levels; copying and comparing JSON values recurses once per level, so the bound keeps a hostile
// text from exhausting the stack.
inline constexpr size_t kMaxJsonDepth = 64;

enum class JsonFault {
  kNone,
  kNotJson,  // not one complete JSON value; a NUL byte anywhere counts as invalid
  kTooDeep,  // nests deeper than kMaxJsonDepth
};

struct ParsedJson {
  nlohmann::json value;  // discarded unless `fault` is kNone
  JsonFault fault = JsonFault::kNone;
};

// Parses JSON text from outside. The nesting is measured by a flat scan before the parser runs,
// so nothing recursive ever sees a text that nests too deep.
ParsedJson parse_bounded_json(std::string_view text);

}  // namespace orvane
