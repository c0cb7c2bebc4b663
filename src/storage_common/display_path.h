#pragma once

#include <string>

namespace orvane {

// `path` with the home folder written as "~/" when it lies under it (whole components), as text:
// bytes that are not UTF-8 shown as U+FFFD.
std::string display_path(const std::string& path);

}  // namespace orvane
