#include "storage_recovery/held_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_ops.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/folder_walk.h"

namespace orvane {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool HeldFolder::redirected() const {
  return !open() && error == ELOOP;
}

namespace {

HeldFolder held(int fd) {
  HeldFolder folder;
  if (fd < 0) {
    folder.error = errno;
  } else {
    folder.fd = UniqueFd(fd);
  }
  return folder;
}

}  // namespace

HeldFolder hold_folder_below(int base, std::string_view relative) {
  return held(platform::open_folder_without_links(base, relative));
}

HeldFolder hold_folder(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    HeldFolder folder;
    folder.error = ENOENT;
    return folder;
  }
  HeldFolder root = held(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.open()) return root;
  return hold_folder_below(root.fd.get(), std::string_view(path).substr(1));
}

HeldFolder hold_place(const std::string& home, std::string_view relative) {
  HeldFolder base = held(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.open()) return base;
  return hold_folder_below(base.fd.get(), relative);
}

std::optional<EntryPath> split_entry_path(std::string_view path) {
  const auto parts = path_components(path);
  if (parts.empty() || parts.back() == ".." || path.empty() || path.front() != '/') {
    return std::nullopt;
  }
  EntryPath entry;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    entry.folder += '/';
    entry.folder += parts[i];
  }
  if (entry.folder.empty()) entry.folder = "/";
  entry.name = parts.back();
  return entry;
}

Result<struct stat> entry_metadata(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Failure{describe_error(errno)};
  }
  return info;
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// Removes everything below the walked folder: files and links as they are visited, each folder
// once its own walk is over. Links are removed, never followed.
class ContentRemover : public FolderVisitor {
 public:
  Result<bool> visit(int folder, const char* name, const struct stat& info) override {
    if (S_ISDIR(info.st_mode)) return true;
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
      return Failure{describe_error(errno)};
    }
    return false;
  }
  Status leave(int folder, const std::string& name, const struct stat&) override {
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return Failure{describe_error(errno)};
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
    if (child < 0) return Failure{describe_error(errno)};
    struct stat opened {};
    if (::fstat(child, &opened) != 0 || !same_entry(opened, checked)) {
      ::close(child);
      return Failure{describe_error(ESTALE)};
    }
    if (auto emptied = remove_contents(child); !emptied) return emptied;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return Failure{describe_error(errno)};
    }
    return Done{};
  }
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Done{};
    return Failure{describe_error(errno)};
  }
  if (!same_entry(now, checked)) return Failure{describe_error(ESTALE)};
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
    return Failure{describe_error(errno)};
  }
  return Done{};
}

int move_entry(int from, const std::string& name, const struct stat& checked, int to,
               const std::string& to_name) {
  struct stat now {};
  if (::fstatat(from, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!same_entry(now, checked)) return ESTALE;
  if (platform::rename_no_replace(from, name.c_str(), to, to_name.c_str()) != 0) return errno;
  return 0;
}

}  // namespace orvane
