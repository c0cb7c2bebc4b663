#include "large_files/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "large_files/desktop_trash.h"
#include "large_files/review_paths.h"
#include "large_files/review_texts.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/words.h"

namespace orvane {
namespace {

constexpr size_t kMaxIds = 500;

constexpr const char* kSelectCount = "Select between 1 and 500 files";
constexpr const char* kOutOfDate = "Scan again: this review is out of date";
constexpr const char* kProtectedOrChanged =
    "A selected file is protected or has changed. Scan again.";
constexpr const char* kCannotCheckOpen = "Could not check whether selected files are open";
constexpr const char* kInUse =
    "A selected file is in use. Close its owning app yourself, then scan again.";
constexpr const char* kUnreliableCheck =
    "Could not reliably check open files. No files were moved.";
constexpr const char* kTrashRedirected = "Trash is unavailable or redirected. No files were moved.";

// The registry's copies of the selected files, or the sentence that refuses the selection.
Result<std::vector<LargeFile>> select_files(const std::vector<std::string>& ids,
                                            FileRegistry& registry) {
  auto selected =
      registry.with_files([&](FileRegistry::Files& content) -> Result<std::vector<LargeFile>> {
        std::vector<LargeFile> selection;
        for (const std::string& id : ids) {
          const auto found = content.find(id);
          if (found == content.end()) return Failure{kOutOfDate};
          if (!found->second.can_trash || !unchanged(found->second))
            return Failure{kProtectedOrChanged};
          selection.push_back(found->second);
        }
        return selection;
      });
  if (!selected) return Failure{kFilesBusy};
  return std::move(*selected);
}

// Nothing when lsof reliably says that no selected file is open in any process.
Status check_not_open(const std::vector<LargeFile>& selection, const std::string& lsof) {
  std::vector<std::string> arguments{"-n", "-P", "-F", "n", "--"};
  for (const LargeFile& file : selection) arguments.push_back(file.path);
  const auto output = run_process(lsof, arguments);
  if (!output) return Failure{kCannotCheckOpen};
  if (!output->standard_output.empty()) return Failure{kInUse};
  // lsof ends with status 1 when it found none of the files open.
  if (output->exit_status != 1 || !output->standard_error.empty()) return Failure{kUnreliableCheck};
  return Done{};
}

// The home folder's .Trash, when it exists and no link takes it elsewhere.
Result<std::string> trash_folder() {
  auto home_folder = home();
  if (!home_folder) return Failure{home_folder.error()};
  std::string folder = home_folder.value();
  if (!folder.ends_with('/')) folder += '/';
  folder += ".Trash";
  if (!is_canonical_path(folder)) return Failure{kTrashRedirected};
  return folder;
}

// rename() that never replaces what already sits at the destination; a file system without that
// guarantee falls back to the plain rename, after the caller's own check for a name there.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return ::rename(from.c_str(), to.c_str());
}

Status move_to_home_trash(const std::vector<LargeFile>& selection);
Status move_to_desktop_trash(const std::vector<LargeFile>& selection);

Result<std::string> trash_locked(const std::vector<std::string>& ids, const TrashSeams& seams) {
  if (ids.empty() || ids.size() > kMaxIds) return Failure{kSelectCount};
  auto selection = select_files(ids, *seams.registry);
  if (!selection) return Failure{selection.error()};
  if (auto open = check_not_open(selection.value(), seams.lsof); !open) {
    return Failure{open.error()};
  }
  if (platform::layout() == platform::Layout::kLinux) {
    auto moved = move_to_desktop_trash(selection.value());
    if (!moved) return Failure{moved.error()};
  } else {
    auto moved = move_to_home_trash(selection.value());
    if (!moved) return Failure{moved.error()};
  }

  const auto emptied = seams.registry->with_files([](FileRegistry::Files& content) {
    content.clear();
    return true;
  });
  if (!emptied) return Failure{kFilesBusy};
  return "Moved " + std::to_string(selection.value().size()) +
         " files to Trash. You can restore them in " + platform::words().file_manager +
         ". This has not freed disk space; empty Trash only after reviewing its contents.";
}

// The macos layout: renamed into the home folder's .Trash.
Status move_to_home_trash(const std::vector<LargeFile>& selection) {
  auto folder = trash_folder();
  if (!folder) return Failure{folder.error()};

  uint64_t moved = 0;
  for (const LargeFile& file : selection) {
    if (!unchanged(file)) {
      return Failure{"Moved " + std::to_string(moved) +
                     " files to Trash; another file changed. Scan again."};
    }
    const std::string destination = folder.value() + "/Orvane-" + file.id + "-" + file.name;
    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0) {
      return Failure{"Moved " + std::to_string(moved) +
                     " files; Trash name collision. Scan again."};
    }
    if (rename_no_replace(file.path, destination) != 0) {
      const std::string error = std::error_code(errno, std::generic_category()).message();
      return Failure{"Moved " + std::to_string(moved) + " files to Trash; could not move " +
                     file.name + ": " + error};
    }
    ++moved;
  }
  return Done{};
}

// The linux layout: into the desktop's home trash, each file with its record. A file on another
// disk would have to be copied, which a move to the Trash never does: the whole move is refused
// before anything moves.
Status move_to_desktop_trash(const std::vector<LargeFile>& selection) {
  auto trash = DesktopTrash::open(kTrashRedirected);
  if (!trash) return Failure{trash.error()};
  for (const LargeFile& file : selection) {
    struct stat info {};
    if (::lstat(file.path.c_str(), &info) == 0 && info.st_dev != trash.value().device()) {
      return Failure{std::string(kOtherDiskStart) + file.name + std::string(kOtherDiskEnd)};
    }
  }
  uint64_t moved = 0;
  for (const LargeFile& file : selection) {
    if (!unchanged(file)) {
      return Failure{"Moved " + std::to_string(moved) +
                     " files to Trash; another file changed. Scan again."};
    }
    const std::string name = "Orvane-" + file.id + "-" + file.name;
    if (trash.value().taken(name)) {
      return Failure{"Moved " + std::to_string(moved) +
                     " files; Trash name collision. Scan again."};
    }
    if (auto done = trash.value().move(file.path, name, std::time(nullptr)); !done) {
      return Failure{"Moved " + std::to_string(moved) + " files to Trash; could not move " +
                     file.name + ": " + done.error()};
    }
    ++moved;
  }
  return Done{};
}

}  // namespace

bool unchanged(const LargeFile& file) {
  if (protected_component(file.path)) return false;
  if (!is_canonical_path(file.path)) return false;
  struct stat info {};
  if (::lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return fingerprint(info) == file.fingerprint;
}

Result<std::string> trash(const std::vector<std::string>& ids, const TrashSeams& seams) {
  auto answer = seams.storage_lock->with_lock([&] { return trash_locked(ids, seams); });
  if (!answer) return Failure{kCareLockPoisoned};
  return std::move(*answer);
}

}  // namespace orvane
