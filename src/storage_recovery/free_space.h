#pragma once

#include <cstdint>

#include "util/result.h"

namespace orvane {

// Free bytes of the data volume, from "df -k" (found on the tool search path) of
// /System/Volumes/Data when that exists, else of "/". Saturates at the largest count.
Result<uint64_t> root_free_space_bytes();

}  // namespace orvane
