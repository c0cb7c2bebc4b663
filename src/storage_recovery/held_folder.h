#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/held_folder.h"
#include "util/result.h"

// Folders held open by descriptor, and the removal and move of one entry relative to them. Each
// step acts on the folder that was checked, never on a path looked up again, so a folder swapped
// for a link between the check and the act cannot redirect it.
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

// Removes the entry `name` of the open folder `folder` when it is still the entry `checked`
// (device and inode): a folder with everything in it (links inside are removed, never followed),
// anything else by unlink. Fails with the system's description of the first error.
Status remove_entry(int folder, const std::string& name, const struct stat& checked);

// Empties the folder open as `fd` (taken over) without following any link inside it.
Status remove_contents(int fd);

// Moves `name` of the open folder `from` to `to_name` in the open folder `to` when it is still the
// entry `checked`, never replacing anything at the destination. On failure, the errno value.
int move_entry(int from, const std::string& name, const struct stat& checked, int to,
               const std::string& to_name);

}  // namespace orvane
