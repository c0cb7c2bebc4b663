#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace orvane {

// Runs a sampling tool by bare name with a fixed argument list and returns its standard output
// unchanged. Failures: "Could not run {program}: {error}", "{program} output was larger than
// {limit} MB.", "{program} returned a non-zero status." and "{program} output was not UTF-8:
// {error}". Standard error is discarded. Waits for the tool for as long as it runs.
Result<std::string> run_command(const std::string& program,
                                const std::vector<std::string>& arguments);

}  // namespace orvane
