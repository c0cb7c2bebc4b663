#include "storage_recovery/held_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_ops.h"
#include "platform/errno_text.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/folder_walk.h"

namespace orvane {

namespace {

// Removes everything below the walked folder: files and links as they are visited, each folder
// once its own walk is over. Links are removed, never followed.
class ContentRemover : public FolderVisitor {
 public:
  Result<bool> visit(int folder, const char* name, const struct stat& info) override {
    if (S_ISDIR(info.st_mode)) return true;
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
      return Failure{errno_sentence(errno)};
    }
    return false;
  }
  Status leave(int folder, const std::string& name, const struct stat&) override {
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return Failure{errno_sentence(errno)};
    }
    return Done{};
  }
};

}  // namespace

// Each folder is listed whole before its entries go, so no listing runs over a folder that is
// changing under it; the walk holds a bounded number of folders open however deep the tree is.
Status remove_contents(int fd) {
  ContentRemover remover;
  WalkOptions options;
  options.list_first = true;
  auto removed = walk_folder(fd, remover, options);
  ::close(fd);
  return removed;
}

Status remove_entry(int folder, const std::string& name, const struct stat& checked) {
  if (S_ISDIR(checked.st_mode)) {
    const int child =
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) return Failure{errno_sentence(errno)};
    struct stat opened {};
    if (::fstat(child, &opened) != 0 || !same_entry(opened, checked)) {
      ::close(child);
      return Failure{errno_sentence(ESTALE)};
    }
    if (auto emptied = remove_contents(child); !emptied) return emptied;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return Failure{errno_sentence(errno)};
    }
    return Done{};
  }
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Done{};
    return Failure{errno_sentence(errno)};
  }
  if (!same_entry(now, checked)) return Failure{errno_sentence(ESTALE)};
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    return Failure{errno_sentence(errno)};
  }
  return Done{};
}

}  // namespace orvane
