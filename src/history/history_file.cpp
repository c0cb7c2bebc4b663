/*
 * Handles the history file as an entry in its folder: which file a name stands for (device and
 * inode), copying a damaged file and its -wal to the .damaged pair or moving them there, and
 * removing the file with its -wal and -shm. Every step acts through the folder's descriptor, and a
 * failure becomes the user's sentence through history_file_failure, which reads the errno left by
 * the failing call.
 */
#include "history/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "history/history_fault.h"

namespace orvane {
namespace {

// A month of samples is a few megabytes; anything much larger is moved aside rather than copied.
constexpr size_t kMaxCopyBytes = 256u << 20;

// Removes `name` when it is there; errno says why not.
bool remove_if_there(const UniqueFd& folder, const std::string& name) {
  // ENOENT counts as success, so a name that is already gone is not an error; on any other failure
  // errno is left for the caller to turn into a sentence.
  return unlinkat(folder.get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace

std::optional<FileIdentity> file_identity(const UniqueFd& folder, const std::string& name) {
  struct stat status {};
  // With AT_SYMLINK_NOFOLLOW a link is identified as itself, not as its target.
  if (fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

Status keep_damaged_copy(const UniqueFd& folder, const std::string& name) {
  const std::string copy = name + kDamagedSuffix;
  auto file = read_small_file(folder, name, kMaxCopyBytes);
  if (!file) return Failure{file.error()};
  // Nothing there: nothing to keep, and the older pair stays as it was.
  if (!file.value()) return Done{};
  // No log file means the older pair's -wal is removed, so an old log is never left beside the new
  // copy.
  auto log = read_small_file(folder, name + "-wal", kMaxCopyBytes);
  if (!log) return Failure{log.error()};
  if (log.value()) {
    if (auto kept = write_file_atomically(folder, copy + "-wal", *log.value()); !kept) return kept;
  } else if (auto removed = remove_file(folder, copy + "-wal"); !removed) {
    return removed;
  }
  return write_file_atomically(folder, copy, *file.value());
}

Status set_damaged_aside(const UniqueFd& folder, const std::string& name) {
  const std::string copy = name + kDamagedSuffix;
  // A missing file is tolerated so that its -wal can still be moved aside.
  if (renameat(folder.get(), name.c_str(), folder.get(), copy.c_str()) != 0 && errno != ENOENT) {
    return Failure{history_file_failure(errno)};
  }
  const std::string log = name + "-wal";
  if (renameat(folder.get(), log.c_str(), folder.get(), (copy + "-wal").c_str()) != 0) {
    // With no log to move, the older pair's -wal is removed instead, as keep_damaged_copy does.
    if (errno != ENOENT || !remove_if_there(folder, copy + "-wal")) {
      return Failure{history_file_failure(errno)};
    }
  }
  // The -shm is only removed, not kept.
  if (!remove_if_there(folder, name + "-shm")) return Failure{history_file_failure(errno)};
  return Done{};
}

Status remove_with_companions(const UniqueFd& folder, const std::string& name) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (!remove_if_there(folder, name + suffix)) return Failure{history_file_failure(errno)};
  }
  return Done{};
}

std::string history_file_failure(int error) {
  return history_fault_sentence(history_errno_fault(error));
}

}  // namespace orvane
