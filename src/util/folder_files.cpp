/*
 * File helpers that work relative to a folder descriptor held by a FolderHandle, so each name is
 * looked up inside that folder. open_folder_creating walks an absolute path one component at a
 * time from the root, optionally making each folder. Its handle is then given to
 * write_file_atomically, read_small_file, remove_file and has_regular_file. Failures come back as
 * sentences that end with the system's errno description.
 */
#include "util/folder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "util/text.h"

namespace orvane {
namespace {

std::string why(int error) {
  return std::strerror(error);
}

// Loops because write may store fewer bytes than asked; EINTR retries, and any other error returns
// false with errno still set for the caller.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t wrote = write(fd, content.data(), content.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

std::string temporary_name(const std::string& name) {
  // One generator per thread, seeded once, so concurrent writers pick different names without
  // sharing state; O_EXCL at the open makes a collision fail instead of overwriting.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + name + "." + std::to_string(random()) + ".tmp";
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) close(fd_);
}

// The handle's own descriptor is closed before it takes the other's, and the other is left at -1
// so only one handle closes it.
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Result<FolderHandle> open_folder_creating(const std::string& path, bool create) {
  if (path.empty() || path.front() != '/') {
    return Failure{"Orvane needs an absolute folder path, not \"" + path + "\"."};
  }
  const auto parts = split_nonempty(path, '/');
  FolderHandle current(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.fd() < 0) return Failure{"Orvane could not open the root folder: " + why(errno)};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string part(parts[i]);
    const bool last = i + 1 == parts.size();
    // EEXIST is accepted so an existing folder is just opened; mode 0700 applies only to folders
    // made here.
    if (create && mkdirat(current.fd(), part.c_str(), 0700) != 0 && errno != EEXIST) {
      return Failure{"Orvane could not make the folder " + path + ": " + why(errno) + "."};
    }
    // Only the last component refuses a symbolic link; earlier ones are followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (last ? O_NOFOLLOW : 0);
    FolderHandle next(openat(current.fd(), part.c_str(), flags));
    if (next.fd() < 0) {
      return Failure{"Orvane could not open the folder " + path + ": " + why(errno) + "."};
    }
    current = std::move(next);
  }
  return current;
}

Status write_file_atomically(const FolderHandle& folder, const std::string& name,
                             std::string_view content, unsigned mode) {
  const std::string temporary = temporary_name(name);
  int fd = openat(folder.fd(), temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Failure{"Orvane could not write " + name + ": " + why(errno) + "."};
  // fsync comes before the rename so the name never points at content not yet on disk; errno is
  // saved before close can change it.
  const bool written = write_all(fd, content) && fsync(fd) == 0;
  const int write_error = errno;
  close(fd);
  if (!written) {
    // The temporary file is removed so no stray dot file remains; the target name still holds its
    // old content.
    unlinkat(folder.fd(), temporary.c_str(), 0);
    return Failure{"Orvane could not write " + name + ": " + why(write_error) + "."};
  }
  // A rename within one folder replaces the name in one step: readers see the old file or the new
  // one, never a partial one.
  if (renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) {
    const int rename_error = errno;
    unlinkat(folder.fd(), temporary.c_str(), 0);
    return Failure{"Orvane could not write " + name + ": " + why(rename_error) + "."};
  }
  // The rename itself reaches the disk with the folder.
  (void)fsync(folder.fd());
  return Done{};
}

Result<std::optional<std::string>> read_small_file(const FolderHandle& folder,
                                                   const std::string& name, size_t max_bytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO at that name, which the fstat check then
  // refuses; a missing file is an empty optional, not a failure.
  int fd = openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return Failure{"Orvane could not read " + name + ": " + why(errno) + "."};
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return Failure{"Orvane could not read " + name + ": it is not a regular file."};
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int read_error = errno;
      close(fd);
      return Failure{"Orvane could not read " + name + ": " + why(read_error) + "."};
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    // Checked after each chunk, so up to max_bytes plus one buffer is read before refusing; an
    // empty file yields an empty string.
    if (content.size() > max_bytes) {
      close(fd);
      return Failure{"Orvane could not read " + name + ": it is larger than expected."};
    }
  }
  close(fd);
  return std::optional<std::string>(std::move(content));
}

Status remove_file(const FolderHandle& folder, const std::string& name) {
  // A name already gone counts as removed.
  if (unlinkat(folder.fd(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return Failure{"Orvane could not remove " + name + ": " + why(errno) + "."};
  }
  return Done{};
}

bool has_regular_file(const FolderHandle& folder, const std::string& name) {
  struct stat status {};
  // A link, even to a regular file, answers false.
  return fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

}  // namespace orvane
