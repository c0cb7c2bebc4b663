/*
 * Turns the descriptor walk of held_folder.h into small file operations, each acting through a
 * folder descriptor the caller already holds. open_folder_creating opens that folder and picks its
 * failure sentence by the step of the walk that failed. write_file_atomically writes a hidden
 * temporary file beside the target, syncs it, renames it over the target and syncs the folder, so
 * a reader finds either the old content or the new. read_small_file, has_regular_file and
 * write_file_atomically's open refuse to follow a link at the final name, and remove_file treats a
 * missing name as done.
 */
#include "platform/folder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/errno_text.h"
#include "platform/held_folder.h"

namespace orvane {
namespace {

// write may accept only part of the buffer, so this loops until all is written; an interrupted
// call (EINTR) is retried, and any other error returns false with errno left for the caller to
// read.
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
  // One generator per thread, seeded once, so threads never share its state; a name clash still
  // cannot share a file because the open uses O_EXCL and then fails.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // For name "settings" this gives ".settings.<random number>.tmp", hidden by its leading dot and
  // kept in the same folder so the later rename stays within it.
  return "." + name + "." + std::to_string(random()) + ".tmp";
}

}  // namespace

Result<UniqueFd> open_folder_creating(const std::string& path, bool create, int* error) {
  // Checked here as well as in the walk so the caller gets EINVAL and a sentence naming the path,
  // rather than the walk's ENOENT.
  if (path.empty() || path.front() != '/') {
    if (error != nullptr) *error = EINVAL;
    return Failure{"Orvane needs an absolute folder path, not \"" + path + "\"."};
  }
  WalkRules rules;
  rules.create = create;
  // Links and ".." steps are taken on the way, but the last folder is still opened without
  // following a link.
  rules.links_above_last = true;
  rules.parent_steps = true;
  HeldFolder folder = hold_folder(path, rules);
  if (folder.open()) return std::move(folder.fd);
  if (error != nullptr) *error = folder.error;
  const std::string why = errno_sentence(folder.error);
  // Only kStart and kMake get their own sentence; kOpen falls through to the general one below.
  switch (folder.failed_step) {
    case WalkStep::kStart:
      return Failure{"Orvane could not open the root folder: " + why};
    case WalkStep::kMake:
      return Failure{"Orvane could not make the folder " + path + ": " + why + "."};
    case WalkStep::kOpen:
      break;
  }
  return Failure{"Orvane could not open the folder " + path + ": " + why + "."};
}

Status write_file_atomically(const UniqueFd& folder, const std::string& name,
                             std::string_view content, unsigned mode) {
  const std::string temporary = temporary_name(name);
  // O_EXCL with O_NOFOLLOW makes the open fail rather than reuse an existing file or a link under
  // the temporary name; `mode` applies to this new file, minus the process umask.
  int fd = openat(folder.get(), temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Failure{"Orvane could not write " + name + ": " + errno_sentence(errno) + "."};
  const bool written = write_all(fd, content) && fsync(fd) == 0;
  // errno is saved before close, which may change it; it comes from the write or from fsync,
  // whichever failed.
  const int write_error = errno;
  close(fd);
  if (!written) {
    // The temporary is removed on failure so a failed write leaves no stray file and the target
    // stays untouched.
    unlinkat(folder.get(), temporary.c_str(), 0);
    return Failure{"Orvane could not write " + name + ": " + errno_sentence(write_error) + "."};
  }
  // Both names are in the same folder, so the rename replaces the target in one step.
  if (renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    const int rename_error = errno;
    unlinkat(folder.get(), temporary.c_str(), 0);
    return Failure{"Orvane could not write " + name + ": " + errno_sentence(rename_error) + "."};
  }
  // The rename itself reaches the disk with the folder.
  (void)fsync(folder.get());
  return Done{};
}

Result<std::optional<std::string>> read_small_file(const UniqueFd& folder, const std::string& name,
                                                   size_t max_bytes) {
  // O_NONBLOCK keeps a FIFO at this name from blocking the open; O_NOFOLLOW makes a link fail
  // instead of being read.
  int fd = openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file gives an empty optional, which differs from a file that exists but is empty.
    if (errno == ENOENT) return std::optional<std::string>{};
    return Failure{"Orvane could not read " + name + ": " + errno_sentence(errno) + "."};
  }
  struct stat status {};
  // Directories, FIFOs and devices are refused here before any read.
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
      return Failure{"Orvane could not read " + name + ": " + errno_sentence(read_error) + "."};
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    // The check follows each chunk: with max_bytes 100, a 100-byte file is returned, and a
    // 101-byte one fails after its first read.
    if (content.size() > max_bytes) {
      close(fd);
      return Failure{"Orvane could not read " + name + ": it is larger than expected."};
    }
  }
  close(fd);
  return std::optional<std::string>(std::move(content));
}

Status remove_file(const UniqueFd& folder, const std::string& name) {
  // ENOENT counts as success, so removing the same name twice is not an error.
  if (unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return Failure{"Orvane could not remove " + name + ": " + errno_sentence(errno) + "."};
  }
  return Done{};
}

bool has_regular_file(const UniqueFd& folder, const std::string& name) {
  struct stat status {};
  // Links are not followed, so a link to a regular file gives false.
  return fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

}  // namespace orvane
