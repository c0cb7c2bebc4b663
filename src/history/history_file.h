#pragma once

// The history file as a file in its folder, beside what SQLite does inside it: which file it is,
// and setting a damaged one aside. A damaged file is kept as "{name}.damaged" with its write-ahead
// log as "{name}.damaged-wal"; one pair is kept, a newer one replacing the older. Every step acts
// through the folder's descriptor and follows no link.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/folder_files.h"
#include "util/result.h"

namespace orvane {

inline constexpr const char* kDamagedSuffix = ".damaged";

// Which file a name stood for when it was looked at.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of `name` in `folder` (a link is not followed); none when nothing is there.
std::optional<FileIdentity> file_identity(const UniqueFd& folder, const std::string& name);

// Copies `name` and `{name}-wal` to the damaged pair (a missing -wal removes the older pair's),
// leaving the file itself as it is. Fails, keeping the older pair whole where it can, when either
// is not a regular file, is larger than a history file can be, or cannot be written. No SQLite
// connection of this process may have the file open: closing the copy's descriptor would drop its
// locks.
Status keep_damaged_copy(const UniqueFd& folder, const std::string& name);

// Moves `name` and `{name}-wal` to the damaged pair and removes `{name}-shm`: for a file that
// could not be copied, so that nothing is lost.
Status set_damaged_aside(const UniqueFd& folder, const std::string& name);

// Removes `name`, `{name}-wal` and `{name}-shm`, once a copy is kept.
Status remove_with_companions(const UniqueFd& folder, const std::string& name);

// The sentence for a file step that failed with `error` (an errno value).
std::string history_file_failure(int error);

}  // namespace orvane
