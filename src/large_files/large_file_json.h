#pragma once

#include <string>

#include "large_files/large_file.h"

namespace orvane {

// The page's compact JSON for a scan; fingerprints stay on this side.
std::string to_json(const Scan& scan);

}  // namespace orvane
