#pragma once

#include "storage_recovery/storage_records.h"
#include "util/result.h"

namespace orvane {

// After a removed item of the desktop Trash (linux layout): removes its record
// info/NAME.trashinfo, so the file manager lists no item that is gone. Items of any other place,
// and every item of the macos layout, have no record: done at once. The failure holds the system's
// description; the info folder is opened without following a link.
Status remove_trash_record(const RecoveryItem& item);

}  // namespace orvane
