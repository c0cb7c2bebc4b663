#pragma once

#include <string>
#include <vector>

#include "large_files/file_registry.h"
#include "large_files/large_file.h"
#include "storage_common/care_lock.h"
#include "storage_common/storage_change.h"
#include "util/platform_paths.h"
#include "util/poisonable_mutex.h"
#include "util/result.h"

namespace orvane {

// True only while the file at the recorded path is still the one the scan saw: no protected
// component, no link or relative step in the path, a regular file, the same fingerprint.
bool unchanged(const LargeFile& file);

// What a move works with; tests substitute their own.
struct TrashSeams {
  FileRegistry* registry = &file_registry();
  PoisonableMutex* storage_lock = &care_lock();
  std::string lsof = kLsofPath;  // run by path, never looked up
  CareLockFile storage_lock_file{};
  PlanGeneration* plan = &storage_plan_generation();  // let go after every move
};

// Moves the files of the last scan named by `ids` into the home folder's .Trash as
// "Orvane-{id}-{name}" (cut to the Trash's name limit: trash_names.h) after re-checking each one,
// and answers the sentence for the user, which counts the files moved; a file already gone from
// its place is passed over. Holds the storage lock throughout; renames only, never copies or
// deletes. Blocking.
Result<std::string> move_to_trash(const std::vector<std::string>& ids,
                                  const TrashSeams& seams = {});

}  // namespace orvane
