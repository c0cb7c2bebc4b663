// What crosses between the page and the native side: calls, replies and the embedded files.

#include <gtest/gtest.h>

#include <string>

#include "shell/page_assets.h"
#include "shell/page_call.h"
#include "util/json_input.h"

namespace orvane {
namespace {

// parse_page_call yields the command name and its arguments as parsed JSON, or an error sentence.
TEST(PageCall, ReadsTheCommandAndItsArguments) {
  auto call = parse_page_call(R"({"command":"update_tray_score","args":{"systemScore":5}})");
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "update_tray_score");
  EXPECT_EQ(call->arguments, nlohmann::json::parse(R"({"systemScore":5})"));

  // Missing or null arguments are an empty object; other shapes go on to the argument check.
  for (const char* message : {R"({"command":"x"})", R"({"command":"x","args":null})"}) {
    auto bare = parse_page_call(message);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->arguments, nlohmann::json::object()) << message;
  }
  auto listed = parse_page_call(R"({"command":"x","args":[1]})");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->arguments.is_array());
}

TEST(PageCall, RefusesMalformedOversizedAndDeepMessages) {
  // There are kMaxJsonDepth + 1 brackets inside args alone, one level past the limit even before
  // the outer object is counted.
  const std::string deep = R"({"command":"x","args":)" + std::string(kMaxJsonDepth + 1, '[') +
                           std::string(kMaxJsonDepth + 1, ']') + "}";
  // Brackets inside strings are text, not nesting.
  const std::string bracket_text =
      R"({"command":"x","args":{"q":")" + std::string(100, '[') + R"("}})";
  // The payload alone is kMaxPageCallBytes long, so the whole message is over the limit.
  const std::string huge =
      R"({"command":"x","args":{"q":")" + std::string(kMaxPageCallBytes, 'a') + R"("}})";
  struct Case {
    std::string message;
    const char* error;  // null: accepted
  };
  for (const Case& c : {
           // Empty text, broken JSON, a non-object, a missing command and a non-string command all
           // share one sentence.
           Case{"", "Orvane could not read this call from the page."},
           Case{"{not json", "Orvane could not read this call from the page."},
           Case{R"(["get_today_orvane"])", "Orvane could not read this call from the page."},
           Case{R"({"args":{}})", "Orvane could not read this call from the page."},
           Case{R"({"command":7})", "Orvane could not read this call from the page."},
           Case{deep, "This call from the page is nested too deeply for Orvane to read."},
           Case{huge, "This call from the page is too large for Orvane to read."},
           Case{bracket_text, nullptr},
       }) {
    auto call = parse_page_call(c.message);
    if (c.error == nullptr) {
      EXPECT_TRUE(call) << c.message.substr(0, 60);
    } else {
      // ASSERT stops the case before error() would be read from a success.
      ASSERT_FALSE(call) << c.message.substr(0, 60);
      EXPECT_EQ(call.error(), c.error);
    }
  }
}

TEST(PageCall, RepliesAreJsonEnvelopes) {
  // The answer text is inserted under ok as raw JSON, not quoted, so the text null becomes the
  // JSON value null.
  EXPECT_EQ(page_reply(CommandAnswer(std::string("null"))), R"({"ok":null})");
  EXPECT_EQ(page_reply(CommandAnswer(std::string(R"({"a":[1]})"))), R"({"ok":{"a":[1]}})");
  // Failure text is quoted as data: quotes, markup and line separators stay inside the string.
  const std::string hostile = "</script><img src=x onerror=\"alert(1)\">\\\n\u2028";
  const std::string reply = page_reply(CommandAnswer(Failure{hostile}));
  // The reply is compared after parsing, so any valid escaping of the hostile text passes.
  EXPECT_EQ(nlohmann::json::parse(reply), nlohmann::json({{"error", hostile}}));
}

// These are byte arrays without terminators, and kScript backs two of the entries.
const unsigned char kIndex[] = {'<', 'p', '>'};
const unsigned char kScript[] = {'1'};
const EmbeddedFile kFiles[] = {
    {"index.html", kIndex},
    {"app.js", kScript},
    {"panels/list.js", kScript},
};

// Only an exact, case-sensitive path with a leading slash finds a file, and "/" and the empty path
// both mean index.html. Paths with dot, empty or backslash segments, percent escapes or a trailing
// slash find nothing.
TEST(PageAssets, FindsOnlyPlainPathsOfEmbeddedFiles) {
  struct Case {
    const char* path;
    const char* type;  // null: not found
  };
  for (const Case& c : {
           Case{"/", "text/html"},
           Case{"", "text/html"},
           Case{"/index.html", "text/html"},
           Case{"/app.js", "text/javascript"},
           Case{"/panels/list.js", "text/javascript"},
           Case{"/missing.css", nullptr},
           Case{"/../index.html", nullptr},
           Case{"/panels/../app.js", nullptr},
           Case{"/./app.js", nullptr},
           Case{"//app.js", nullptr},
           Case{"/app.js/", nullptr},
           Case{"/%2e%2e/index.html", nullptr},
           Case{"/panels\\list.js", nullptr},
           Case{"app.js", nullptr},
           Case{"/APP.JS", nullptr},
       }) {
    auto asset = find_page_asset(kFiles, c.path);
    if (c.type == nullptr) {
      EXPECT_FALSE(asset) << c.path;
    } else {
      ASSERT_TRUE(asset) << c.path;
      EXPECT_EQ(asset->mime_type, c.type) << c.path;
    }
  }
  // An empty table finds nothing, even for the root.
  EXPECT_FALSE(find_page_asset({}, "/"));
}

// Only the last extension counts, so archive.js.gz is unknown. An unknown or missing extension
// gives application/octet-stream, and .mjs shares the JavaScript type.
TEST(PageAssets, MediaTypesByExtension) {
  EXPECT_EQ(mime_type_for("styles.css"), "text/css");
  EXPECT_EQ(mime_type_for("logo.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("module.mjs"), "text/javascript");
  EXPECT_EQ(mime_type_for("data.json"), "application/json");
  EXPECT_EQ(mime_type_for("README"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("archive.js.gz"), "application/octet-stream");
}

}  // namespace
}  // namespace orvane
