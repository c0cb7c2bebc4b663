#pragma once

#include <string>
#include <string_view>

namespace orvane {

// `bytes` as UTF-8 text: each maximal invalid sequence becomes one U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace orvane
