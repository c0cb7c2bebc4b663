// The owning descriptor and the errno sentence every failure is worded with.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/errno_text.h"
#include "platform/unique_fd.h"

namespace orvane {
namespace {

// A pipe end of the test's own, so the closed checks only ever look at descriptors it opened.
// Both ends are closed by the test or by the UniqueFd under test; the other end is closed here.
struct OwnPipe {
  OwnPipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~OwnPipe() { ::close(ends[1]); }
  int ends[2] = {-1, -1};
};

bool is_closed(int fd) {
  errno = 0;
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

TEST(UniqueFd, ClosesExactlyOnceWhereverOwnershipGoes) {
  {
    OwnPipe pipe;
    const int fd = pipe.ends[0];
    { UniqueFd owner(fd); }
    EXPECT_TRUE(is_closed(fd)) << "the owner's end closes what it holds";
  }
  {
    OwnPipe pipe;
    const int fd = pipe.ends[0];
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), fd);
    first = UniqueFd();  // the moved-from owner holds nothing to close
    EXPECT_FALSE(is_closed(fd));
    UniqueFd third;
    third = std::move(second);
    EXPECT_FALSE(is_closed(fd)) << "a move hands the descriptor over without closing it";
    UniqueFd& same = third;
    third = std::move(same);  // a self-move keeps it
    EXPECT_EQ(third.get(), fd);
    EXPECT_FALSE(is_closed(fd));
    third.reset();
    EXPECT_TRUE(is_closed(fd));
    EXPECT_FALSE(third.valid());
  }
  {
    OwnPipe pipe;
    const int fd = pipe.ends[0];
    UniqueFd owner(fd);
    const int released = owner.release();
    EXPECT_EQ(released, fd);
    EXPECT_FALSE(owner.valid());
    owner.reset();
    EXPECT_FALSE(is_closed(fd)) << "a released descriptor belongs to the caller";
    EXPECT_EQ(::close(released), 0);
  }
}

TEST(UniqueFd, MoveAssignmentClosesTheDescriptorItReplaces) {
  OwnPipe held;
  OwnPipe incoming;
  UniqueFd owner(held.ends[0]);
  owner = UniqueFd(incoming.ends[0]);
  EXPECT_TRUE(is_closed(held.ends[0]));
  EXPECT_EQ(owner.get(), incoming.ends[0]);
  owner.reset(owner.get());  // holding what it holds already closes nothing
  EXPECT_FALSE(is_closed(incoming.ends[0]));
}

TEST(ErrnoSentence, AFullDiskSaysSoAndOtherCausesKeepTheSystemsWords) {
  EXPECT_EQ(errno_sentence(ENOSPC), "the disk is full");
  EXPECT_TRUE(errno_sentence(EDQUOT).starts_with("the disk is full")) << errno_sentence(EDQUOT);
  EXPECT_NE(errno_sentence(EDQUOT).find("quota"), std::string::npos) << errno_sentence(EDQUOT);
  EXPECT_EQ(errno_sentence(ENOENT), "No such file or directory");
  EXPECT_EQ(errno_sentence(EACCES), "Permission denied");
  EXPECT_EQ(errno_sentence(ELOOP), "Too many levels of symbolic links");
}

}  // namespace
}  // namespace orvane
