// The channel between the tray process and the window process, over a socket pair on the GLib
// main loop: lines in pieces, lines past the limit, a peer that floods it and one that never reads.
#include "shell/gtk/line_channel.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::gtk {
namespace {

struct Pair {
  int ours = -1;  // handed to the channel
  int peer = -1;  // the test's end
  Pair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ours = ends[0];
    peer = ends[1];
  }
  ~Pair() { ::close(peer); }
};

struct Seen {
  std::vector<std::string> lines;
  int too_long = 0;
  bool closed = false;
  LineChannel::Handlers handlers() {
    LineChannel::Handlers handlers;
    handlers.on_line = [this](std::string_view line) { lines.emplace_back(line); };
    handlers.on_too_long = [this] { ++too_long; };
    handlers.on_closed = [this] { closed = true; };
    return handlers;
  }
};

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    ASSERT_GT(wrote, 0);
    done += static_cast<size_t>(wrote);
  }
}

// Turns the loop until `done` holds, at most `turns` times.
template <typename Done>
bool turn_until(Done done, int turns = 1000) {
  for (int i = 0; i < turns && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
  return done();
}

TEST(LineChannel, LinesInPiecesAndALineTooLongBetweenThem) {
  Pair pair;
  Seen seen;
  LineChannel channel(pair.ours, 16, seen.handlers());
  write_all(pair.peer, "fir");
  write_all(pair.peer, "st\n" + std::string(40, 'x') + "\nsecond\n\nthird");
  ASSERT_TRUE(turn_until([&] { return seen.lines.size() == 3; }));
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"first", "second", ""}));
  EXPECT_EQ(seen.too_long, 1);
  // The unfinished line waits for its end; the peer's end closes the channel.
  ::shutdown(pair.peer, SHUT_WR);
  ASSERT_TRUE(turn_until([&] { return seen.closed; }));
  EXPECT_EQ(seen.lines.size(), 3u);
  EXPECT_FALSE(channel.open());
}

TEST(LineChannel, AFloodIsReadOverSeveralTurnsOfTheLoop) {
  Pair pair;
  Seen seen;
  LineChannel channel(pair.ours, 1024, seen.handlers());
  // Written by a thread of its own: more than the socket holds at once.
  const std::string line = std::string(99, 'y') + "\n";
  constexpr int kLines = 40'000;  // about 4 MB
  GThread* writer = g_thread_new(
      "flood",
      +[](gpointer data) -> gpointer {
        auto* fd = static_cast<int*>(data);
        std::string all;
        for (int i = 0; i < kLines; ++i) all += std::string(99, 'y') + "\n";
        size_t done = 0;
        while (done < all.size()) {
          const ssize_t wrote = ::write(*fd, all.data() + done, all.size() - done);
          if (wrote <= 0) break;
          done += static_cast<size_t>(wrote);
        }
        return nullptr;
      },
      &pair.peer);
  // Each turn of the loop reads at most about a megabyte (a budget and one more read), so the
  // loop's other sources get their turns while the writer keeps the socket full.
  size_t most_in_a_turn = 0;
  for (int turn = 0; turn < 1'000'000 && seen.lines.size() < kLines; ++turn) {
    const size_t before = seen.lines.size();
    g_main_context_iteration(nullptr, TRUE);
    most_in_a_turn = std::max(most_in_a_turn, seen.lines.size() - before);
  }
  g_thread_join(writer);
  ASSERT_EQ(seen.lines.size(), static_cast<size_t>(kLines));
  EXPECT_EQ(seen.lines.back(), line.substr(0, 99));
  EXPECT_LE(most_in_a_turn, (1024u * 1024 + 65536) / line.size() + 1);
}

TEST(LineChannel, APeerThatNeverReadsClosesTheChannelInsteadOfGrowingIt) {
  Pair pair;
  Seen seen;
  LineChannel channel(pair.ours, 1024, seen.handlers());
  const std::string line(1000, 'z');
  // The socket takes its buffer's worth; past that and four line limits more, the channel gives up.
  for (int i = 0; i < 10'000 && !seen.closed; ++i) channel.send(line);
  EXPECT_TRUE(seen.closed);
  EXPECT_FALSE(channel.open());
}

}  // namespace
}  // namespace orvane::gtk
