#include "platform/unique_fd.h"

#include <unistd.h>

namespace orvane {

void UniqueFd::reset(int fd) {
  // close is not retried on EINTR: on Linux the descriptor is gone either way, and a retry could
  // close one another thread has just opened.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

}  // namespace orvane
