#pragma once

#include <string>

#include "models/system_snapshot.h"

namespace orvane {

// The whole snapshot as compact JSON under the records' own (snake_case) field names, absent
// values as null; what `orvane snapshot` prints for diagnosis.
std::string snapshot_to_json(const SystemSnapshot& snapshot);

}  // namespace orvane
