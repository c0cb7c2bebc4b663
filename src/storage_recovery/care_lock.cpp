#include "storage_recovery/care_lock.h"

namespace orvane {

PoisonableMutex& care_lock() {
  static PoisonableMutex lock;  // created on first use, lives until the process ends
  return lock;
}

}  // namespace orvane
