#pragma once

#include <string>

// The folders storage care and the move of reviewed files work in, relative to the home folder,
// in the process's layout (platform/places.h). Empty when the layout has no such place inside
// the home folder: then nothing is listed, removed or moved there.
namespace orvane {

std::string trash_place();      // emptied by the Trash action, receives reviewed files
std::string downloads_place();  // old installers
std::string caches_place();     // application caches, walked through safe folders

}  // namespace orvane
