#pragma once

#include <string>
#include <vector>

#include "storage_common/care_lock.h"
#include "storage_recovery/installed_applications.h"
#include "storage_recovery/reviewed_estimates.h"
#include "storage_recovery/storage_plan_cache.h"
#include "util/platform_paths.h"
#include "util/poisonable_mutex.h"

namespace orvane {

// The outside pieces the storage mission works with. The program uses the defaults; tests point
// them at their own locks, store, folders and tools.
struct StorageSystem {
  std::string lsof_path = kLsofPath;
  std::vector<std::string> application_folders = default_application_folders();
  ReviewedEstimates* reviewed = &reviewed_estimates();
  StoragePlanCache* plan = &storage_plan_cache();  // none: every mission and option walks
  PoisonableMutex* care = &care_lock();
  CareLockFile care_file;
};

}  // namespace orvane
