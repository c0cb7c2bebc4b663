#pragma once

#include <string_view>

#include "util/result.h"

namespace orvane {

// Writes all of `text` to standard output, unbuffered. Fails with "Could not write to standard
// output: {error}" when the output is closed, full or gone.
Status write_standard_output(std::string_view text);

// Writes `sentence` and a line break on standard error, with every control character and byte
// that is not UTF-8 shown as a visible escape: sentences repeat what the user typed or what a
// tool said, and a terminal must not obey escape sequences hidden in them.
void write_standard_error(std::string_view sentence);

// Writes `text` and answers the command's exit status: 0, or 1 after the failure sentence on
// standard error.
int print_and_finish(std::string_view text);

}  // namespace orvane
