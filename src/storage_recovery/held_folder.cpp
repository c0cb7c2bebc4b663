#include "storage_recovery/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/directory_ops.h"
#include "storage_recovery/file_system.h"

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

// Entries are listed first, then removed, so the listing never runs over a folder that is
// changing under it.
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
    if (auto removed = remove_entry(fd, name, info); !removed) {
      ::closedir(dir);
      return removed;
    }
  }
  ::closedir(dir);
  return Done{};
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
