/*
 * Writes to the standard streams: output goes straight through write until every byte is written,
 * and error sentences pass through terminal_safe first.
 */
#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <system_error>

#include "util/utf8.h"

namespace orvane {

Status write_standard_output(std::string_view text) {
  while (!text.empty()) {
    // write may take only part of the text, so the loop drops the written prefix and sends the
    // rest.
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      // An interrupted write is retried; any other error ends the call with its sentence.
      if (errno == EINTR) continue;
      return Failure{"Could not write to standard output: " +
                     std::error_code(errno, std::generic_category()).message()};
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return Done{};
}

void write_standard_error(std::string_view sentence) {
  std::cerr << terminal_safe(sentence) << "\n" << std::flush;
}

int print_and_finish(std::string_view text) {
  // A write failure becomes exit status 1 after its sentence is shown on standard error.
  if (auto written = write_standard_output(text); !written) {
    write_standard_error(written.error());
    return 1;
  }
  return 0;
}

}  // namespace orvane
