// The channel between the tray process and the window process: its lines are outside input on
// both ends, and commands arriving over it run through the same dispatcher as any page call.

#include "shell/window_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/process.h"
#include "shell/last_report.h"
#include "shell/platform_script.h"
#include "shell/window_program.h"

namespace orvane {
namespace {

TEST(WindowChannel, RefusesLinesThatAreNoMessage) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"", "not valid JSON"},
      {"{\"kind\":", "not valid JSON"},
      {std::string("{\"kind\":\"show\"}\0x", 17), "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {"{\"id\":1}", "does not say its kind"},
      {"{\"kind\":7}", "does not say its kind"},
      {deep, "nests deeper"},
  };
  for (const auto& [line, why] : cases) {
    auto message = parse_channel_line(line);
    ASSERT_FALSE(message) << line.substr(0, 40);
    EXPECT_NE(message.error().find(why), std::string::npos) << message.error();
  }
}

TEST(WindowChannel, ReadsOnlyFieldsOfTheRightShape) {
  auto fit = parse_channel_line(fit_line({360, 480, 440, 560}));
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->kind, "fit");
  auto size = message_size(*fit);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->min_height, 480);
  EXPECT_EQ(size->width, 440);
  for (const char* bad : {R"({"kind":"fit","minWidth":1,"minHeight":1,"width":1})",
                          R"({"kind":"fit","minWidth":-1,"minHeight":1,"width":1,"height":1})",
                          R"({"kind":"fit","minWidth":1,"minHeight":1,"width":1e9,"height":1})",
                          R"({"kind":"fit","minWidth":"1","minHeight":1,"width":1,"height":1})"}) {
    EXPECT_FALSE(message_size(parse_channel_line(bad).value())) << bad;
  }
  for (const char* bad : {R"({"kind":"answer","id":0})", R"({"kind":"answer","id":-3})",
                          R"({"kind":"answer","id":1.5})", R"({"kind":"answer","id":"7"})",
                          R"({"kind":"answer","id":9007199254740993})"}) {
    EXPECT_FALSE(message_id(parse_channel_line(bad).value())) << bad;
  }
  EXPECT_EQ(message_request(parse_channel_line(request_line(WindowRequest::kQuit)).value()),
            WindowRequest::kQuit);
  EXPECT_FALSE(message_request(parse_channel_line(R"({"kind":"request","request":"x"})").value()));
  EXPECT_EQ(message_flag(parse_channel_line(focus_line(true)).value(), "active"), true);
  // An icon left of or above the first monitor still has a place; a size never is negative.
  auto anchor = message_anchor(parse_channel_line(place_line({-1200, -5, 24, 24})).value());
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->x, -1200);
  EXPECT_EQ(anchor->height, 24);
  for (const char* bad : {R"({"kind":"place","x":1,"y":1,"width":-24,"height":24})",
                          R"({"kind":"place","x":-1e9,"y":1,"width":24,"height":24})",
                          R"({"kind":"place","x":1,"y":1,"width":24})"}) {
    EXPECT_FALSE(message_anchor(parse_channel_line(bad).value())) << bad;
  }
}

TEST(WindowChannel, KeepsAViewStateOnlyWhenItIsASmallObject) {
  auto small = parse_channel_line(view_state_line(R"({"view":"today","scrollY":420,"open":[1]})"));
  ASSERT_TRUE(small);
  EXPECT_EQ(message_view_state(*small), R"({"open":[1],"scrollY":420,"view":"today"})");
  const std::string big = R"({"view":")" + std::string(kMaxViewStateBytes, 'x') + R"("})";
  EXPECT_FALSE(message_view_state(parse_channel_line(view_state_line(big)).value()));
  EXPECT_FALSE(message_view_state(parse_channel_line(R"({"kind":"view","state":[1]})").value()));
  // The start line carries it on, or null when there is none or it is not JSON.
  auto start = parse_channel_line(start_line(R"({"givenName":"Ada"})", "not json"));
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->fields["view"].is_null());
  EXPECT_EQ(start->fields["facts"]["givenName"], "Ada");
  EXPECT_TRUE(start->fields["report"].is_null());
}

TEST(WindowChannel, TheNewestReportGoesToTheNextWindowAndOnlyAnObjectIsOne) {
  for (const auto& [given, object] : std::vector<std::pair<std::string, bool>>{
           {R"({"systemScore":57})", true}, {"null", false}, {"[1]", false}, {"not json", false}}) {
    auto start = parse_channel_line(start_line("{}", "null", given));
    ASSERT_TRUE(start) << given;
    EXPECT_EQ(start->fields["report"].is_object(), object) << given;
  }
  // Kept whatever order the measurements end in: the one measured last stands.
  LastReport last;
  EXPECT_EQ(last.json(), "null");
  last.keep(200, R"({"systemScore":80})");
  last.keep(100, R"({"systemScore":40})");
  EXPECT_EQ(last.json(), R"({"systemScore":80})");
  last.keep(300, R"({"systemScore":60})");
  EXPECT_EQ(last.json(), R"({"systemScore":60})");
  // Handed to the page as JSON text in a string literal, ASCII only, so no line separator in a
  // text can end the literal early.
  const std::string script =
      last_report_script("{\"primaryExplanation\":\"a \\\"b\\\" \xe2\x80\xa8\"}");
  EXPECT_NE(script.find(R"(Symbol.for("orvane.lastReport"))"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(\\u2028)"), std::string::npos) << script;
  EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << script;
  EXPECT_NE(last_report_script("not json").find(R"(value: "null")"), std::string::npos);
}

TEST(WindowChannel, CommandsAreAnsweredWithTheirIdOrRefused) {
  std::vector<std::string> sent;
  std::string ran;
  CommandHandler handler = [&](std::string_view name, const nlohmann::json& arguments,
                               CommandReply reply) {
    ran = std::string(name) + arguments.dump();
    reply(name == "fails" ? CommandAnswer(Failure{"It failed."}) : CommandAnswer("{\"a\":1}"));
  };
  auto send = [&](std::string line) { sent.push_back(std::move(line)); };
  dispatch_channel_command(handler, parse_channel_line(command_line(7, "get", "{\"x\":2}")).value(),
                           send);
  dispatch_channel_command(handler, parse_channel_line(command_line(8, "fails", "{}")).value(),
                           send);
  dispatch_channel_command(
      handler, parse_channel_line(R"({"kind":"command","command":"get"})").value(), send);
  dispatch_channel_command(handler, parse_channel_line(R"({"kind":"command","id":9})").value(),
                           send);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(ran, "fails{}");
  EXPECT_EQ(nlohmann::json::parse(sent[0]),
            nlohmann::json::parse(R"({"kind":"answer","id":7,"ok":{"a":1}})"));
  EXPECT_EQ(nlohmann::json::parse(sent[1]),
            nlohmann::json::parse(R"({"kind":"answer","id":8,"error":"It failed."})"));
  EXPECT_EQ(nlohmann::json::parse(sent[2])["kind"], "error");
  EXPECT_EQ(nlohmann::json::parse(sent[3])["id"], 9);
  EXPECT_TRUE(nlohmann::json::parse(sent[3]).contains("error"));
}

TEST(WindowProgram, LingerSettingFallsBackToTheDefault) {
  EXPECT_EQ(window_linger(nullptr), kDefaultWindowLinger);
  EXPECT_EQ(window_linger("2"), std::chrono::seconds(2));
  EXPECT_EQ(window_linger("30"), std::chrono::seconds(30));
  for (const char* bad : {"", "-1", "2s", " 2", "86401", "99999999999999"}) {
    EXPECT_EQ(window_linger(bad), kDefaultWindowLinger) << bad;
  }
}

// The child finds the channel at its fixed descriptor and nothing else of ours, even when the
// channel already sits at that number here.
TEST(StartWithChannel, HandsTheChildItsChannelAtTheFixedDescriptor) {
  for (bool at_fixed_number : {false, true}) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Our end well away from the fixed number, so the child's end can be put there.
    const int ours = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
    ASSERT_GE(ours, 10);
    ::close(ends[0]);
    ends[0] = ours;
    int child_end = ends[1];
    if (at_fixed_number && child_end != kChildChannelDescriptor) {
      ASSERT_EQ(::dup3(child_end, kChildChannelDescriptor, O_CLOEXEC), kChildChannelDescriptor);
      ::close(child_end);
      child_end = kChildChannelDescriptor;
    }
    // The shell writes on descriptor 3 and lists its descriptors; a leaked one would show.
    auto pid =
        start_with_channel("/bin/sh", {"-c", "echo hello >&3; ls /proc/self/fd >&3"}, child_end);
    ASSERT_TRUE(pid) << pid.error();
    ::close(child_end);
    std::string heard;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      heard.append(buffer, got);
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid.value(), &status, 0), pid.value());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // ls itself opens one descriptor (its listing of the folder) past the four it inherited.
    EXPECT_TRUE(heard.starts_with("hello\n0\n1\n2\n3\n")) << heard;
    EXPECT_LE(std::count(heard.begin(), heard.end(), '\n'), 6) << heard;
  }
}

}  // namespace
}  // namespace orvane
