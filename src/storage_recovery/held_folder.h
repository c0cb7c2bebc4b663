#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/held_entry.h"
#include "platform/held_folder.h"
#include "util/result.h"

// The removal of one entry of a folder held open by descriptor (platform/held_folder.h), and of
// everything in a held folder. Each step acts on the folder that was checked, never on a path
// looked up again, so a folder swapped for a link between the check and the act cannot redirect
// it.
namespace orvane {

// Removes the entry `name` of the open folder `folder` when it is still the entry `checked`
// (device and inode): a folder with everything in it (links inside are removed, never followed),
// anything else by unlink. Fails with the system's description of the first error.
Status remove_entry(int folder, const std::string& name, const struct stat& checked);

// Empties the folder open as `fd` (taken over) without following any link inside it.
Status remove_contents(int fd);

}  // namespace orvane
