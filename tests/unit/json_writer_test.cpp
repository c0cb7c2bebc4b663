/*
 * Checks the text JsonWriter builds from chained calls: members and elements appear in call order
 * with no spaces, and strings escape quotes, backslashes, newlines, tabs and other control bytes
 * while passing other UTF-8 through. Floats print in the shortest form that reads back to the same
 * float, infinities and NaN become null, and an empty optional writes null.
 */
#include "util/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace orvane {
namespace {

TEST(JsonWriter, CompactNestedOutputInWrittenOrder) {
  JsonWriter json;
  json.begin_object()
      .key("z")
      .value(uint64_t{18446744073709551615u})
      .key("a")
      .begin_array()
      .value(int32_t{-3})
      .value(true)
      .null()
      .begin_object()
      .end_object()
      .end_array()
      .key("empty")
      .begin_array()
      .end_array()
      .key("s")
      .value("quote\" back\\ nl\n tab\t ctl\x01 é")
      .end_object();
  EXPECT_EQ(json.text(),
            "{\"z\":18446744073709551615,\"a\":[-3,true,null,{}],\"empty\":[],"
            "\"s\":\"quote\\\" back\\\\ nl\\n tab\\t ctl\\u0001 é\"}");
}

// Each number goes alone into an array, so the text between the brackets is exactly its
// formatting.
TEST(JsonWriter, FloatsInShortestRoundTripFormNonFiniteAsNull) {
  struct Case {
    float number;
    const char* text;
  };
  for (const Case& c : {
           Case{0.85f, "0.85"},
           Case{0.8488f, "0.8488"},
           Case{15.63f, "15.63"},
           Case{100.0f, "100"},
           Case{0.0f, "0"},
           Case{-2.5f, "-2.5"},
           Case{std::numeric_limits<float>::infinity(), "null"},
           Case{std::nanf(""), "null"},
       }) {
    JsonWriter json;
    json.begin_array().value(c.number).end_array();
    EXPECT_EQ(json.text(), std::string("[") + c.text + "]");
  }
}

TEST(JsonWriter, OptionalIsItsValueOrNull) {
  JsonWriter json;
  json.begin_array()
      .value(std::optional<uint64_t>{42})
      .value(std::optional<uint64_t>{})
      .value(std::optional<std::string>{"a"})
      .value(std::optional<std::string>{})
      .value(std::optional<float>{0.85f})
      .end_array();
  EXPECT_EQ(json.text(), "[42,null,\"a\",null,0.85]");
}

}  // namespace
}  // namespace orvane
