#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

// One entry of a folder held open (held_folder.h): named by its folder and its name, checked by
// its own metadata, and moved only while it is still the entry that was checked.
namespace orvane {

// The folder holding an absolute `path` and the entry's name in it; nothing when the path has no
// last component or ends in "..".
struct EntryPath {
  std::string folder;
  std::string name;
};
std::optional<EntryPath> split_entry_path(std::string_view path);

// The entry `name` of the open folder `folder`, by its own metadata (links not followed). The
// failure holds the system's description.
Result<struct stat> entry_metadata(int folder, const std::string& name);

bool same_entry(const struct stat& a, const struct stat& b);

// Moves `name` of the open folder `from` to `to_name` in the open folder `to` when it is still the
// entry `checked`, never replacing anything at the destination. On failure, the errno value.
int move_entry(int from, const std::string& name, const struct stat& checked, int to,
               const std::string& to_name);

}  // namespace orvane
