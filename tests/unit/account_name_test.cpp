/*
 * Checks given_name_from_comment against a table of comment strings. Each string is paired with
 * the given name it should yield, or with nullopt where no name may be taken. The cases cover
 * fields after the first comma, leading spaces and tabs, hyphenated names, control and invalid
 * bytes, and the kGivenNameLimit boundary: exactly the limit is kept, and one byte more is
 * refused.
 */
#include "platform/account_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane::platform {
namespace {

TEST(GivenName, FirstWordOfTheFullNameBeforeTheFirstComma) {
  struct Case {
    std::string comment;
    std::optional<std::string> given;
  };
  for (const Case& c : {
           Case{"Alex Morgan,,,", "Alex"},
           Case{"Alex Morgan,Room 4,555-0100,555-0199,alex@example.org", "Alex"},
           Case{"  Renée   Dubois", "Renée"},
           Case{"Sam", "Sam"},
           Case{"Jean-Luc Picard", "Jean-Luc"},
           Case{"", std::nullopt},
           Case{",,,", std::nullopt},
           Case{"   ,Alex", std::nullopt},  // a name after the first comma is not the full name
           Case{"\tKim Lee", "Kim"},
           Case{"Al\x1b[31mex Morgan", std::nullopt},
           Case{"Al\xc2\x9b"
                "ex",
                std::nullopt},  // a C1 control
           Case{"\xff\xfe Morgan", std::nullopt},
           Case{std::string(kGivenNameLimit, 'a'), std::string(kGivenNameLimit, 'a')},
           Case{std::string(kGivenNameLimit + 1, 'a') + " Morgan", std::nullopt},
       }) {
    EXPECT_EQ(given_name_from_comment(c.comment), c.given) << c.comment;
  }
}

}  // namespace
}  // namespace orvane::platform
