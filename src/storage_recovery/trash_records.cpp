#include "storage_recovery/trash_records.h"

#include <cerrno>

#include "platform/errno_text.h"
#include "platform/places.h"
#include "platform/trash_info.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/held_folder.h"

namespace orvane {

Status remove_trash_record(const RecoveryItem& item) {
  const auto place = platform::trash_place();
  if (!place || !place->info) return Done{};
  if (path_components(parent_path(item.path)) != path_components(place->files)) return Done{};
  const auto name = last_component(item.path);
  if (!name) return Done{};
  // Opened the way the item itself was, without a link anywhere on the way, so a folder swapped
  // for a link cannot send the removal of the record elsewhere.
  const HeldFolder info = hold_folder(*place->info);
  if (!info.open()) {
    if (info.error == ENOENT) return Done{};
    return Failure{errno_sentence(info.error)};
  }
  auto removed = platform::remove_trash_info(info.fd.get(), *name);
  return removed;
}

}  // namespace orvane
