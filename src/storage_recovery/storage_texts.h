#pragma once

#include "storage_recovery/storage_rules.h"

namespace orvane {

// The constant texts of the three storage care actions and of the items they find.

inline constexpr ItemTexts kTrashItemTexts{
    "Trash item", "This item is already in Trash, so it has already been removed from active work.",
    "High", "None"};

inline constexpr std::string_view kInstallerInstalledReason =
    "The app appears to already be installed. Keeping this file is only useful if you want an "
    "offline reinstall copy.";
inline constexpr std::string_view kInstallerPlainReason =
    "This is an old installer or archive. Removing it will not remove an installed app or your "
    "documents.";
inline constexpr ItemTexts kInstallerItemTexts{"Downloaded installer", kInstallerPlainReason,
                                               "High", "None"};

inline constexpr ItemTexts kCacheItemTexts{
    "Temporary file", "Your application can recreate this automatically if it needs it again.",
    "Medium", "The app may open slightly slower the first time after cleaning."};

// An item whose size could not be found, before the system's description: it is never listed as
// an item of 0 bytes, and a run reports it.
inline constexpr std::string_view kItemNotMeasured =
    "Could not measure this item, so it was left in place: ";

// A removed item of the desktop Trash whose record could not be removed; the system's
// description follows.
inline constexpr std::string_view kTrashRecordLeft = "Removed, but its Trash record was left: ";

}  // namespace orvane
