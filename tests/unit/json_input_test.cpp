#include "util/json_input.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using namespace std::string_literals;

std::string nested(size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(BoundedJson, DepthNulAndValidity) {
  struct Case {
    std::string text;
    JsonFault fault;
  };
  for (const Case& c : {
           Case{nested(kMaxJsonDepth), JsonFault::kNone},
           Case{nested(kMaxJsonDepth + 1), JsonFault::kTooDeep},
           Case{nested(200000), JsonFault::kTooDeep},
           // Unbalanced openings are measured too, before the parser would refuse them.
           Case{std::string(kMaxJsonDepth + 1, '{'), JsonFault::kTooDeep},
           Case{std::string(kMaxJsonDepth, '{'), JsonFault::kNotJson},
           // Brackets inside strings, escaped quotes included, are text.
           Case{"[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]",
                JsonFault::kNone},
           // Closings never take the depth below zero, so they cannot buy room for openings.
           Case{std::string(100, ']') + nested(kMaxJsonDepth + 1), JsonFault::kTooDeep},
           Case{"{\"a\":1}\0"s, JsonFault::kNotJson},
           Case{"{\"a\":1}\0garbage"s, JsonFault::kNotJson},
           Case{"{\"a\":\"\\u0000\"}", JsonFault::kNone},  // an escaped NUL is a character
           Case{"", JsonFault::kNotJson},
           Case{"{\"a\":1} {}", JsonFault::kNotJson},
           Case{"\"caf\xe9\"", JsonFault::kNotJson},
       }) {
    EXPECT_EQ(parse_bounded_json(c.text).fault, c.fault) << c.text.substr(0, 80);
  }
  const ParsedJson parsed = parse_bounded_json(R"({"command":"x","args":{"ids":["a"]}})");
  ASSERT_EQ(parsed.fault, JsonFault::kNone);
  EXPECT_EQ(parsed.value["args"]["ids"][0], "a");
}

}  // namespace
}  // namespace orvane
