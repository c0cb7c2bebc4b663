#pragma once

#include "storage_recovery/storage_records.h"
#include "util/result.h"

namespace orvane {

// What became of a reviewed item that was not refused.
enum class ItemRemoval {
  kRemoved,
  kAlreadyGone,  // nothing is at its path any more (another program or Orvane window took it)
};

// Checks one reviewed item again and removes it. Removed, or already gone; otherwise the reason
// it was skipped or could not be removed, and nothing was removed. Call only with the storage lock
// held.
Result<ItemRemoval> remove_recovery_item(const RecoveryItem& item);

// Whether nothing is left at the item's path: its entry, or a folder on the way to it, is missing.
// An entry that merely cannot be read is not gone.
bool item_gone(const RecoveryItem& item);

// Removes the empty safe folders under HOME/Library/Caches (never Caches itself), deepest first.
Status remove_empty_cache_dirs();

// Removes a folder and everything in it without following any link inside it (links are removed
// themselves). Fails with the system's description of the first error.
Status remove_tree(const std::string& folder);

inline constexpr const char* kItemChanged = "Item changed since preview. Review again.";
inline constexpr const char* kItemRedirected = "Item path changed or is redirected.";
inline constexpr const char* kCacheFileProtected =
    "Skipped a protected, busy or inaccessible cache file.";
inline constexpr const char* kNotFileOrFolder =
    "Orvane skipped this item because it is not a regular file or folder.";

}  // namespace orvane
