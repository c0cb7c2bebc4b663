#include "storage_recovery/trash_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/places.h"
#include "platform/trash_info.h"
#include "storage_recovery/file_system.h"

namespace orvane {

Status remove_trash_record(const RecoveryItem& item) {
  const auto place = platform::trash_place();
  if (!place || !place->info) return Done{};
  if (path_components(parent_path(item.path)) != path_components(place->files)) return Done{};
  const auto name = last_component(item.path);
  if (!name) return Done{};
  const int info = ::open(place->info->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (info < 0) {
    if (errno == ENOENT) return Done{};
    return Failure{describe_error(errno)};
  }
  auto removed = platform::remove_trash_info(info, *name);
  ::close(info);
  return removed;
}

}  // namespace orvane
