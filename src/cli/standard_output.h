#pragma once

#include <string_view>

#include "util/result.h"

namespace orvane {

// Writes all of `text` to standard output, unbuffered. Fails with "Could not write to standard
// output: {error}" when the output is closed, full or gone.
Status write_standard_output(std::string_view text);

// Writes `text` and answers the command's exit status: 0, or 1 after the failure sentence on
// standard error.
int print_and_finish(std::string_view text);

}  // namespace orvane
