/*
 * Names the three storage places, each a fixed path relative to the home folder.
 */
#include "storage_recovery/storage_places.h"

namespace orvane {

std::string_view trash_place() {
  return ".Trash";
}

std::string_view downloads_place() {
  return "Downloads";
}

std::string_view caches_place() {
  return "Library/Caches";
}

}  // namespace orvane
