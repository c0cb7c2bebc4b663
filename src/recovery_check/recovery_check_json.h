#pragma once

#include <string>

#include "recovery_check/recovery_check.h"

namespace orvane {

// The page's compact JSON for one check.
std::string to_json(const RecoveryCheck& check);

}  // namespace orvane
