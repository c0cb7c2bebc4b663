/*
 * Checks the page's platform facts: platform_facts_json writes the given name, the platform words
 * and an optional start notice as JSON, and platform_script embeds that JSON as a frozen constant.
 */
#include "shell/platform_script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

TEST(PlatformFacts, NameAndWordsAsEscapedJson) {
  const platform::Words words = platform::words_for(platform::Layout::kLinux, "Files");
  // The key order is fixed, and an absent name is written as an empty string. startNotice appears
  // only when it is passed.
  EXPECT_EQ(platform_facts_json("Alex", words),
            R"({"givenName":"Alex","words":{"computer":"computer","system":"the system",)"
            R"("fileManager":"Files","settings":"Settings"}})");
  EXPECT_EQ(platform_facts_json(std::nullopt, platform::words_for(platform::Layout::kMacos, "")),
            R"({"givenName":"","words":{"computer":"Mac","system":"macOS",)"
            R"("fileManager":"Finder","settings":"System Settings"}})");
  EXPECT_EQ(platform_facts_json("Alex", words, "Orvane ended unexpectedly last time."),
            R"({"givenName":"Alex","words":{"computer":"computer","system":"the system",)"
            R"("fileManager":"Files","settings":"Settings"},)"
            R"("startNotice":"Orvane ended unexpectedly last time."})");
}

TEST(PlatformFacts, OutsideTextStaysDataInTheScript) {
  const std::string hostile = "\"};alert(1);//</script>\u2028\\";
  platform::Words words = platform::words_for(platform::Layout::kLinux, hostile);
  // The expected givenName keeps the leading bytes and replaces the final byte with the three
  // bytes shown.
  const std::string facts = platform_facts_json(
      "Ren\xc3\xa9"
      "e\xff",
      words);
  // Only printable ASCII, so nothing in it can end the literal or the line.
  for (char c : facts) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << facts;
  const auto parsed = nlohmann::json::parse(facts);
  // Parsed back, the hostile file-manager text comes out unchanged.
  EXPECT_EQ(parsed["words"]["fileManager"], hostile);
  EXPECT_EQ(parsed["givenName"],
            "Ren\xc3\xa9"
            "e\xef\xbf\xbd");

  const std::string script = platform_script(facts);
  // The facts appear verbatim as the constant's value, followed by a semicolon and a newline.
  EXPECT_NE(script.find("const facts = " + facts + ";\n"), std::string::npos);
  EXPECT_NE(script.find("Object.freeze(facts.words)"), std::string::npos);
  EXPECT_NE(script.find("value: Object.freeze(facts)"), std::string::npos);
}

}  // namespace
}  // namespace orvane
