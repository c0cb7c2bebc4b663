#include "storage_recovery/item_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errno_text.h"
#include "storage_common/storage_places.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/folder_walk.h"
#include "storage_recovery/held_folder.h"
#include "storage_recovery/storage_rules.h"
#include "storage_recovery/storage_texts.h"

namespace orvane {
namespace {

// Every folder between the file and its nearest ancestor named like the caches place is a safe
// cache folder. The components were opened without links, so each is a real folder. Without such
// an ancestor the walk reaches "/", which is not safe.
bool cache_ancestors_safe(const std::string& folder) {
  const std::string caches = caches_place();
  const auto caches_name = last_component(caches);
  const auto parts = path_components(folder);
  for (size_t i = parts.size(); i-- > 0;) {
    if (caches_name && parts[i] == *caches_name) return true;
    if (!is_safe_cache_dir(parts[i])) return false;
  }
  return false;
}

// Removes the empty safe folders below the walked folder, deepest first, never leaving it: each
// sub-folder is opened relative to its parent without following a link. A folder that cannot be
// listed is left alone, and so is one that is not empty.
class EmptyFolderRemover : public FolderVisitor {
 public:
  Result<bool> visit(int, const char* name, const struct stat& info) override {
    return S_ISDIR(info.st_mode) && is_safe_cache_dir(name);
  }
  Status leave(int folder, const std::string& name, const struct stat&) override {
    (void)::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    return Done{};
  }
  bool pass_over(int) override { return true; }
};

Status remove_empty_dirs_in(int fd) {
  EmptyFolderRemover remover;
  WalkOptions options;
  options.list_first = true;
  return walk_folder(fd, remover, options);
}

// Whether `name` is missing from the open folder `fd`.
bool entry_missing(int fd, const std::string& name) {
  struct stat info {};
  return ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

bool item_gone(const RecoveryItem& item) {
  const auto entry = split_entry_path(item.path);
  if (!entry) return false;
  const HeldFolder folder = hold_folder(entry->folder);
  if (!folder.open()) return folder.error == ENOENT;
  return entry_missing(folder.fd.get(), entry->name);
}

Status remove_tree(const std::string& folder) {
  const auto entry = split_entry_path(folder);
  if (!entry) return Failure{errno_sentence(EINVAL)};
  const HeldFolder parent = hold_folder(entry->folder);
  if (!parent.open()) return Failure{errno_sentence(parent.error)};
  auto info = entry_metadata(parent.fd.get(), entry->name);
  if (!info) return Failure{info.error()};
  if (!S_ISDIR(info.value().st_mode)) return Failure{errno_sentence(ENOTDIR)};
  return remove_entry(parent.fd.get(), entry->name, info.value());
}

Result<ItemRemoval> remove_recovery_item(const RecoveryItem& item) {
  // The item's folder is opened from the root down without following a link, and everything
  // below happens through it: a folder swapped for a link after this point cannot redirect the
  // removal, and one swapped before it stops here.
  const auto entry = split_entry_path(item.path);
  if (!entry) return Failure{kItemRedirected};
  const HeldFolder folder = hold_folder(entry->folder);
  if (!folder.open()) {
    if (folder.redirected()) return Failure{kItemRedirected};
    if (folder.error == ENOENT) return ItemRemoval::kAlreadyGone;
    return Failure{"Could not inspect item before removing it: " + errno_sentence(folder.error)};
  }
  const auto info = entry_metadata(folder.fd.get(), entry->name);
  if (!info) {
    if (entry_missing(folder.fd.get(), entry->name)) return ItemRemoval::kAlreadyGone;
    return Failure{"Could not inspect item before removing it: " + info.error()};
  }
  const struct stat& now = info.value();

  if (!item.modified || *item.modified != modification_time(now)) return Failure{kItemChanged};
  if (!item.entry || *item.entry != entry_id(now)) return Failure{kItemChanged};
  if (S_ISREG(now.st_mode) && static_cast<uint64_t>(now.st_size) != item.size) {
    return Failure{kItemChanged};
  }

  if (S_ISLNK(now.st_mode)) return Failure{kItemRedirected};

  // The kind the scan gave a cache item, from the one place its texts are written.
  if (item.kind == kCacheItemTexts.kind) {
    struct stat parent {};
    const auto owner = home_owner();
    if (::fstat(folder.fd.get(), &parent) != 0 || !owner ||
        !cache_file_removable(now, parent, *owner) || !cache_ancestors_safe(entry->folder)) {
      return Failure{kCacheFileProtected};
    }
  }

  if (S_ISDIR(now.st_mode)) {
    if (auto removed = remove_entry(folder.fd.get(), entry->name, now); !removed) {
      return Failure{"Could not remove folder: " + removed.error()};
    }
    return ItemRemoval::kRemoved;
  }
  if (S_ISREG(now.st_mode)) {
    if (auto removed = remove_entry(folder.fd.get(), entry->name, now); !removed) {
      return Failure{"Could not remove file: " + removed.error()};
    }
    return ItemRemoval::kRemoved;
  }
  return Failure{kNotFileOrFolder};
}

Status remove_empty_cache_dirs() {
  auto home = home_folder();
  if (!home) return Failure{home.error()};
  // The whole way to the caches place is opened without links: a place that is, or lies under, a
  // link is not tidied at all, and nothing outside the place is ever opened.
  const std::string relative = caches_place();
  if (relative.empty()) return Done{};  // the layout has no cache folder inside the home folder
  const std::string path = join_path(home.value(), relative);
  const HeldFolder caches = hold_folder(path);
  if (!caches.open()) {
    if (caches.error == ENOENT || caches.redirected()) return Done{};
    const auto entry = split_entry_path(path);
    if (!entry || !hold_folder(entry->folder).open())
      return Done{};  // its parents cannot be reached
    return Failure{"Could not read cache folders: " + errno_sentence(caches.error)};
  }
  if (auto listed = remove_empty_dirs_in(caches.fd.get()); !listed) {
    return Failure{"Could not read cache folders: " + listed.error()};
  }
  return Done{};
}

}  // namespace orvane
