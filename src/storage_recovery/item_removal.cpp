#include "storage_recovery/item_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/places.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/storage_rules.h"

namespace orvane {
namespace {

// The canonical form has the same components as the recorded path: no link and no relative
// part anywhere on the way to the item.
bool path_is_canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string canonical(resolved);
  std::free(resolved);
  return path_components(canonical) == path_components(path);
}

// Every folder between the file and the cache folder is a safe cache folder: up to its nearest
// ancestor named "Caches" in the macos layout, up to the layout's cache folder itself in the linux
// one. Without such an ancestor the walk reaches "/", which is not safe.
bool cache_ancestors_safe(const std::string& path) {
  const bool macos = platform::layout() == platform::Layout::kMacos;
  const auto cache = macos ? std::nullopt : platform::cache_folder();
  std::string folder = parent_path(path);
  while (true) {
    const auto name = last_component(folder);
    if (macos && name && *name == "Caches") return true;
    if (!macos && cache && path_components(folder) == path_components(*cache)) return true;
    const auto info = read_metadata(folder, /*follow=*/true);
    if (!info || !S_ISDIR(info.value().st_mode) || !is_safe_cache_dir(folder)) return false;
    folder = parent_path(folder);
  }
}

// Empties the folder open as `fd` (taken over). Entries are listed first, then removed, so the
// listing never runs over a folder that is changing under it.
Status remove_contents(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return Failure{describe_error(error)};
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) {
    const int error = errno;
    ::closedir(dir);
    return Failure{describe_error(error)};
  }
  for (const auto& name : names) {
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // already gone
      const int error = errno;
      ::closedir(dir);
      return Failure{describe_error(error)};
    }
    if (S_ISDIR(info.st_mode)) {
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        const int error = errno;
        ::closedir(dir);
        return Failure{describe_error(error)};
      }
      if (auto emptied = remove_contents(child); !emptied) {
        ::closedir(dir);
        return emptied;
      }
    }
    if (::unlinkat(fd, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT) {
      const int error = errno;
      ::closedir(dir);
      return Failure{describe_error(error)};
    }
  }
  ::closedir(dir);
  return Done{};
}

void remove_empty_dirs_under(const std::string& folder) {
  auto listed = for_each_entry(folder, [&](std::string_view name, const struct stat& info) {
    const std::string path = join_path(folder, name);
    if (!S_ISDIR(info.st_mode) || !is_safe_cache_dir(path)) return;
    remove_empty_dirs_under(path);
    (void)::rmdir(path.c_str());  // a folder that is not empty stays
  });
  (void)listed;  // a folder that cannot be listed is left alone
}

}  // namespace

Status remove_tree(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failure{describe_error(errno)};
  if (auto emptied = remove_contents(fd); !emptied) return emptied;
  if (::rmdir(folder.c_str()) != 0) return Failure{describe_error(errno)};
  return Done{};
}

Status remove_recovery_item(const RecoveryItem& item) {
  const auto info = read_metadata(item.path, /*follow=*/false);
  if (!info) return Failure{"Could not inspect item before removing it: " + info.error()};
  const struct stat& now = info.value();

  if (!item.modified || *item.modified != modification_time(now)) return Failure{kItemChanged};
  if (S_ISREG(now.st_mode) && static_cast<uint64_t>(now.st_size) != item.size) {
    return Failure{kItemChanged};
  }

  if (!path_is_canonical(item.path)) return Failure{kItemRedirected};

  if (item.kind == "Temporary file" &&
      (!cache_file_removable(item.path) || !cache_ancestors_safe(item.path))) {
    return Failure{kCacheFileProtected};
  }

  if (S_ISDIR(now.st_mode)) {
    if (auto removed = remove_tree(item.path); !removed) {
      return Failure{"Could not remove folder: " + removed.error()};
    }
    return Done{};
  }
  if (S_ISREG(now.st_mode)) {
    if (::unlink(item.path.c_str()) != 0) {
      return Failure{"Could not remove file: " + describe_error(errno)};
    }
    return Done{};
  }
  return Failure{kNotFileOrFolder};
}

Status remove_empty_cache_dirs() {
  auto home = home_folder();
  if (!home) return Failure{home.error()};
  const auto place = platform::cache_folder();
  if (!place) return Done{};
  const std::string& caches = *place;
  if (!read_metadata(caches, /*follow=*/true)) return Done{};
  auto listed = for_each_entry(caches, [&](std::string_view name, const struct stat& info) {
    const std::string path = join_path(caches, name);
    if (!S_ISDIR(info.st_mode) || !is_safe_cache_dir(path)) return;
    remove_empty_dirs_under(path);
    (void)::rmdir(path.c_str());
  });
  if (!listed) return Failure{"Could not read cache folders: " + listed.error()};
  return Done{};
}

}  // namespace orvane
