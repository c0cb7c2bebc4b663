#pragma once

#include "models/system_snapshot.h"
#include "util/result.h"

namespace orvane {

// Runs the seven tool invocations one after another and assembles one snapshot. Blocking (about
// two seconds of it are the tools' own sampling intervals); call it from a worker thread.
Result<SystemSnapshot> collect_system_snapshot();

}  // namespace orvane
