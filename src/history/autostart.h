#pragma once

// The login item: a freedesktop autostart entry that starts Orvane with only its status item.

#include <string>

#include "platform/folder_files.h"
#include "util/result.h"

namespace orvane {

inline constexpr const char* kAutostartEntryName = "orvane.desktop";

// The entry's text for the program at `program_path`; a sentence when the path cannot be written
// into a desktop entry (not UTF-8, holding a line break or another control character, or
// holding both '%' and '=').
Result<std::string> autostart_entry(const std::string& program_path);

// Writes (atomically) or removes the entry in `folder`.
Status set_start_at_login(const UniqueFd& folder, bool on, const std::string& program_path);

}  // namespace orvane
