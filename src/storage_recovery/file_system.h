#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/path_text.h"
#include "util/result.h"

namespace orvane {

// A modification time to the nanosecond.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

FileTime modification_time(const struct stat& info);

// Which entry a path named when it was read: its device and inode.
struct EntryId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const EntryId&, const EntryId&) = default;
};

EntryId entry_id(const struct stat& info);

// Metadata of the entry itself (links not followed) or, with `follow`, of what it points to.
// The failure holds the system's description.
Result<struct stat> read_metadata(const std::string& path, bool follow);

// The part after the last '.' of a file name; a name that starts with its only '.' has none.
std::optional<std::string_view> extension_of(std::string_view name);
// The name without its extension (the whole name when it has none).
std::string_view stem_of(std::string_view name);

// Calls `visit` for each entry of `folder` (not "." or "..") with its name and its own metadata;
// entries whose metadata cannot be read are passed over. Fails with the system's description when
// the folder cannot be listed.
using EntryVisitor = std::function<void(std::string_view name, const struct stat& info)>;
Status for_each_entry(const std::string& folder, const EntryVisitor& visit);
// The same for a folder already open as `folder`, which stays open; the listing sees the folder
// that descriptor holds, wherever a path to it may lead by now.
Status for_each_entry_in(int folder, const EntryVisitor& visit);

// The home folder (the platform's one rule); not found: kHomeNotFound.
Result<std::string> home_folder();

inline constexpr const char* kHomeNotFound = "Orvane could not find your home folder.";

}  // namespace orvane
