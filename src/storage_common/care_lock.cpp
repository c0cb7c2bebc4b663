#include "storage_common/care_lock.h"

#include "platform/user_folders.h"

namespace orvane {

PoisonableMutex& care_lock() {
  static PoisonableMutex lock;  // created on first use, lives until the process ends
  return lock;
}

Result<FileLock> acquire_care_lock_file(const CareLockFile& file) {
  // The same rule as the history's folder, so every Orvane process of this user meets one file.
  const auto folder = file.folder ? file.folder : platform::data_folder();
  // Without a home folder there is no place to meet other processes, and nothing the step could
  // change: the step itself answers that the home folder is missing.
  if (!folder) return FileLock{};
  return FileLock::acquire(*folder, kCareLockName, file.wait, kCareLockBusy);
}

}  // namespace orvane
