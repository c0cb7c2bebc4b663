#pragma once

#include "util/poisonable_mutex.h"

namespace orvane {

// The storage lock: held for the whole of every storage-changing step (a storage mission run and a
// move of reviewed files to the Trash), so no two of them overlap; a second caller waits. Callers
// that find it poisoned answer kCareLockPoisoned.
PoisonableMutex& care_lock();

inline constexpr const char* kCareLockPoisoned = "Another storage action is in progress";

}  // namespace orvane
