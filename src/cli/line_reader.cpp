/*
 * Reads bounded lines from a file descriptor through a 64 KiB buffer that holds the bytes start_
 * to end_ not yet consumed. next takes bytes from that window up to a line feed and calls fill to
 * refill it whenever it is empty. fill records the end of input or an error once in at_end_ and
 * error_, so later calls report the same outcome without reading again.
 */
#include "cli/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errno_text.h"

namespace orvane {

bool LineReader::fill() {
  if (at_end_) return false;
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      start_ = 0;
      end_ = static_cast<size_t>(count);
      return true;
    }
    // A read interrupted by a signal is retried; a read of 0 bytes is the end of input and sets no
    // error.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error_ = errno_sentence(errno);
    at_end_ = true;
    return false;
  }
}

LineReader::Outcome LineReader::next(std::string& line) {
  line.clear();
  bool too_long = false;
  bool read_any = false;
  for (;;) {
    if (start_ == end_ && !fill()) {
      // A read error takes precedence, so a partly gathered last line is reported as kError, not
      // kLine.
      if (!error_.empty()) return Outcome::kError;
      if (!read_any) return Outcome::kEnd;
      break;  // a last line without a line feed
    }
    read_any = true;
    const char* from = buffer_.data() + start_;
    const size_t available = end_ - start_;
    const void* feed = std::memchr(from, '\n', available);
    const size_t piece =
        feed ? static_cast<size_t>(static_cast<const char*>(feed) - from) : available;
    if (!too_long) {
      // A line exactly at the limit is kept; one byte more drops it. With limit 10, a 15-byte line
      // sets too_long, its bytes are discarded up to the line feed, and kTooLong is returned.
      if (line.size() + piece > limit_) {
        too_long = true;
        line.clear();
        // shrink_to_fit gives back the memory the dropped line already used while the rest of it
        // is skipped.
        line.shrink_to_fit();
      } else {
        line.append(from, piece);
      }
    }
    // The line feed is consumed along with the line, so the next call starts on the following
    // line.
    start_ += feed ? piece + 1 : piece;
    if (feed) break;
  }
  return too_long ? Outcome::kTooLong : Outcome::kLine;
}

}  // namespace orvane
