#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace orvane {

// Reads lines from a descriptor with a bound on their length, so that one endless line cannot
// take all memory. A final line without a line feed still counts.
class LineReader {
 public:
  enum class Outcome {
    kLine,     // `line` holds the next line, without its line feed
    kTooLong,  // the line passed the limit; it was read to its end and dropped
    kEnd,      // no more input
    kError,    // reading failed; error() says why
  };

  LineReader(int fd, size_t limit) : fd_(fd), limit_(limit) {}

  Outcome next(std::string& line);
  const std::string& error() const { return error_; }

 private:
  bool fill();  // false at the end of input or on an error

  int fd_;
  size_t limit_;
  std::array<char, 65536> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  std::string error_;
};

}  // namespace orvane
