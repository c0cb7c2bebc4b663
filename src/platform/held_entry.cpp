/*
 * Names one entry by its folder path and its name, reads its metadata without following links, and
 * moves it only while the name still leads to the same device and inode. entry_metadata gives the
 * stat that move_entry later compares with a fresh one just before the rename.
 */
#include "platform/held_entry.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/directory_ops.h"
#include "platform/errno_text.h"
#include "util/path_text.h"

namespace orvane {

std::optional<EntryPath> split_entry_path(std::string_view path) {
  const auto parts = path_components(path);
  // Relative paths, paths with no components and paths ending in ".." give nothing.
  if (parts.empty() || parts.back() == ".." || path.empty() || path.front() != '/') {
    return std::nullopt;
  }
  EntryPath entry;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    entry.folder += '/';
    entry.folder += parts[i];
  }
  // "/a/b/c" gives folder "/a/b" and name "c"; "/x" gives no folder parts, so its folder becomes
  // "/".
  if (entry.folder.empty()) entry.folder = "/";
  entry.name = parts.back();
  return entry;
}

Result<struct stat> entry_metadata(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Failure{errno_sentence(errno)};
  }
  return info;
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int move_entry(int from, const std::string& name, const struct stat& checked, int to,
               const std::string& to_name) {
  struct stat now {};
  if (::fstatat(from, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // ESTALE when the name now leads to another entry than the one checked.
  if (!same_entry(now, checked)) return ESTALE;
  if (platform::rename_no_replace(from, name.c_str(), to, to_name.c_str()) != 0) return errno;
  return 0;
}

}  // namespace orvane
