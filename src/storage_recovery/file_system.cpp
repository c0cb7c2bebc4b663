/*
 * Wraps POSIX metadata and listing calls in the program's Result types: stat fields become
 * FileTime and EntryId values, errors become the errno sentence, and both listing entry points
 * hand a freshly opened descriptor to list_entries, which owns and closes it.
 */
#include "storage_recovery/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_text.h"
#include "platform/platform.h"
#include "platform/system_calls.h"

namespace orvane {

FileTime modification_time(const struct stat& info) {
  const timespec time = platform::modification_time(info);
  return FileTime{static_cast<int64_t>(time.tv_sec), static_cast<int64_t>(time.tv_nsec)};
}

EntryId entry_id(const struct stat& info) {
  return EntryId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

Result<struct stat> read_metadata(const std::string& path, bool follow) {
  struct stat info {};
  // Without follow, lstat describes a symbolic link itself rather than its target.
  const int status = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (status != 0) return Failure{errno_sentence(errno)};
  return info;
}

std::optional<std::string_view> extension_of(std::string_view name) {
  if (name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  // A dot at 0 marks a name such as ".profile", which has no extension; "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view name) {
  if (!extension_of(name)) return name;
  // Cuts at the same last dot, so "a.tar.gz" becomes "a.tar".
  return name.substr(0, name.rfind('.'));
}

namespace {

// Lists the folder open as `fd`, which this takes over.
Status list_entries(int fd, const EntryVisitor& visit) {
  // On success the DIR owns fd, so the closedir below also closes it.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return Failure{errno_sentence(error)};
  }
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;  // the end, or an error: what was listed stands
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Looked up relative to the open folder without following links; an entry removed between
    // readdir and this call is skipped.
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    visit(name, info);
  }
  ::closedir(dir);
  return Done{};
}

}  // namespace

Status for_each_entry(const std::string& folder, const EntryVisitor& visit) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure{errno_sentence(errno)};
  return list_entries(fd, visit);
}

Status for_each_entry_in(int folder, const EntryVisitor& visit) {
  // A description of its own, so this listing never moves the caller's position.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure{errno_sentence(errno)};
  return list_entries(fd, visit);
}

Result<std::string> home_folder() {
  auto home = platform::home_folder();
  if (!home) return Failure{kHomeNotFound};
  return std::move(*home);
}

}  // namespace orvane
