/*
 * Opens a folder below a base descriptor, either by one openat2 call when every link is refused
 * and nothing is made, or by opening one name at a time from the folder just opened. Every entry
 * point returns a HeldFolder: the descriptor on success, or errno with the step that failed.
 * hold_folder starts from "/" and hold_place from a home folder opened by its path; both then go
 * through hold_folder_below.
 */
#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory_ops.h"

namespace orvane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The fd is left unset, so open() reports false and the caller reads error and failed_step.
HeldFolder failed(int error, WalkStep step) {
  HeldFolder folder;
  folder.error = error;
  folder.failed_step = step;
  return folder;
}

HeldFolder held(int fd) {
  // errno is read at once, before any other call can change it.
  if (fd < 0) return failed(errno, WalkStep::kOpen);
  HeldFolder folder;
  folder.fd = UniqueFd(fd);
  return folder;
}

bool has_parent_step(std::string_view relative) {
  size_t start = 0;
  // The loop also runs at start == size, so the last segment is checked: "a/.." is found and
  // "a/..b" is not.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The last non-empty step of `relative`, as an offset; npos when there is none.
size_t last_step(std::string_view relative) {
  // For "a/b/" the trailing slash is skipped (end 3), the slash before it is at 1, so the result
  // is 2, the offset of "b".
  size_t end = relative.size();
  while (end > 0 && relative[end - 1] == '/') --end;
  if (end == 0) return std::string_view::npos;
  const size_t slash = relative.rfind('/', end - 1);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// One step at a time from a fresh descriptor of `base`. A link opened with O_DIRECTORY|O_NOFOLLOW
// fails with ENOTDIR, so where no link is allowed a failing step is looked at once more to report
// a link as ELOOP.
HeldFolder walk_by_steps(int base, std::string_view relative, const WalkRules& rules) {
  // "." is opened again so the walk owns its descriptor and the caller's base is never moved or
  // closed.
  UniqueFd current(::openat(base, ".", kFolderFlags));
  if (!current.valid()) return failed(errno, WalkStep::kOpen);
  const size_t last = last_step(relative);
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string name(relative.substr(start, end - start));
    // Offsets are compared, so in "a/b//" the step "b" at offset 2 is the last and the empty ones
    // after it are skipped.
    const bool is_last = start == last;
    start = end + 1;
    if (name.empty()) continue;
    // EEXIST is ignored: an entry already there is fine, and the open below finds out whether it
    // is a folder.
    if (rules.create && ::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
      return failed(errno, WalkStep::kMake);
    }
    const bool follow = rules.links_above_last && !is_last;
    // O_NOFOLLOW applies to the last step always, and to every step when links_above_last is off.
    UniqueFd next(::openat(current.get(), name.c_str(), kFolderFlags | (follow ? 0 : O_NOFOLLOW)));
    if (!next.valid()) {
      int error = errno;
      struct stat info {};
      // Only when no link is allowed anywhere is ENOTDIR looked at again, so that a link met there
      // is reported as ELOOP.
      if (!rules.links_above_last && error == ENOTDIR &&
          ::fstatat(current.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        error = ELOOP;
      }
      return failed(error, WalkStep::kOpen);
    }
    current = std::move(next);
  }
  HeldFolder folder;
  folder.fd = std::move(current);
  return folder;
}

}  // namespace

HeldFolder hold_folder_below(int base, std::string_view relative, const WalkRules& rules) {
  // With parent_steps off, ".." is refused before any system call.
  if (!rules.parent_steps && has_parent_step(relative)) return failed(ELOOP, WalkStep::kOpen);
  if (!rules.create && !rules.links_above_last) {
    // The whole path in one call where the system can refuse every link itself.
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    const int fd = platform::open_folder_in_one_call(base, path);
    // ENOSYS, EPERM and E2BIG fall back to the step-by-step walk; any other result, success or a
    // refused link, is final.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return held(fd);
  }
  return walk_by_steps(base, relative, rules);
}

HeldFolder hold_folder(const std::string& path, const WalkRules& rules) {
  if (path.empty() || path.front() != '/') return failed(ENOENT, WalkStep::kStart);
  const UniqueFd root(::open("/", kFolderFlags));
  if (!root.valid()) return failed(errno, WalkStep::kStart);
  // Dropping the leading slash makes "/" an empty relative path, which opens the root folder
  // again.
  return hold_folder_below(root.get(), std::string_view(path).substr(1), rules);
}

HeldFolder hold_place(const std::string& home, std::string_view relative, const WalkRules& rules) {
  // The home folder is opened by its path, so links in that path are followed whatever the rules
  // say.
  const UniqueFd base(::open(home.c_str(), kFolderFlags));
  if (!base.valid()) return failed(errno, WalkStep::kStart);
  return hold_folder_below(base.get(), relative, rules);
}

namespace platform {

int open_folder_without_links(int folder_fd, std::string_view relative) {
  HeldFolder folder = hold_folder_below(folder_fd, relative);
  // The walk's error is copied to errno, as the system-call form this function stands for expects.
  if (!folder.open()) errno = folder.error;
  return folder.fd.release();
}

}  // namespace platform
}  // namespace orvane
