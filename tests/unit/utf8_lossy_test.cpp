// Decoding tool output that may not be UTF-8, and trimming Unicode white space.

#include <gtest/gtest.h>

#include <string>

#include "util/utf8.h"

namespace orvane {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Lossy, EachInvalidPartBecomesOneReplacement) {
  struct Case {
    std::string text, decoded;
  };
  const std::string r = kReplacement;
  for (const Case& c : {
           Case{"", ""}, Case{"false\n", "false\n"},
           Case{"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
           Case{"\xFF"
                "false",
                r + "false"},
           Case{"a\xC3", "a" + r},         // cut short at the end
           Case{"a\xFFz", "a" + r + "z"},  // a byte that never starts a sequence
           Case{"\xE2\x82", r},            // cut short after a valid second byte
           Case{"\xE2\x82"
                "x",
                r + "x"},                            // a truncated sequence is one part
           Case{"\xC3\xC3\xA9", r + "\xC3\xA9"},     // the second lead starts afresh
           Case{"\xC0\xAF", r + r},                  // overlong: no valid lead at all
           Case{"\xED\xA0\x80", r + r + r},          // a surrogate: the lead rejects its second
           Case{"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
       }) {
    EXPECT_EQ(decode_utf8_lossy(c.text), c.decoded) << c.text;
  }
}

TEST(Utf8Lossy, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text, trimmed;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{" \t\r\n\v\f", ""},
           Case{"\xC2\xA0"
                "false\xE2\x80\x83\xE3\x80\x80",
                "false"},  // no-break, em, ideographic
           Case{"\xC2\x85"
                "true\xE2\x80\xA8",
                "true"},  // next line, line separator
           Case{"a b", "a b"},
           Case{"\xE2\x80\x8B"
                "x",
                "\xE2\x80\x8B"
                "x"},  // zero width space is not white space
           Case{"x\xC3\xA9", "x\xC3\xA9"},
           Case{kReplacement + " ", kReplacement},
       }) {
    EXPECT_EQ(trim_unicode_space(c.text), c.trimmed) << c.text;
  }
}

}  // namespace
}  // namespace orvane
