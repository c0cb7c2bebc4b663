#pragma once

#include <string_view>

// The folders storage care and the move of reviewed files work in, relative to the home folder.
// One function each, so that the places can be chosen in one spot.
namespace orvane {

std::string_view trash_place();      // emptied by the Trash action, receives reviewed files
std::string_view downloads_place();  // old installers
std::string_view caches_place();     // application caches, walked through safe folders

}  // namespace orvane
