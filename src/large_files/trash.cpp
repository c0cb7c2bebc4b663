#include "large_files/trash.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "large_files/desktop_trash.h"
#include "large_files/review_paths.h"
#include "large_files/review_texts.h"
#include "large_files/trash_names.h"
#include "platform/errno_text.h"
#include "platform/held_entry.h"
#include "platform/held_folder.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/words.h"
#include "storage_common/storage_places.h"
#include "util/ending.h"
#include "util/path_text.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

constexpr size_t kMaxIds = 500;

std::string files_count(uint64_t count) {
  return count_of(count, "file", "files");
}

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

// Whether nothing is left at the file's recorded path: the file, or a folder on the way to it, is
// missing. A file that merely cannot be read, or was replaced, is not gone.
bool gone(const LargeFile& file) {
  auto entry = split_entry_path(file.path);
  if (!entry) return false;
  const HeldFolder folder = hold_folder(entry->folder);
  if (!folder.open()) return folder.error == ENOENT;
  struct stat info {};
  return ::fstatat(folder.fd.get(), entry->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
         errno == ENOENT;
}

// The registry's copies of the selected files, or the sentence that refuses the selection.
Result<std::vector<LargeFile>> select_files(const std::vector<std::string>& ids,
                                            FileRegistry& registry) {
  auto selected =
      registry.with_files([&](FileRegistry::Files& content) -> Result<std::vector<LargeFile>> {
        std::vector<LargeFile> selection;
        for (const std::string& id : ids) {
          const auto found = content.find(id);
          if (found == content.end()) return Failure{kOutOfDate};
          if (!found->second.can_trash) return Failure{kProtectedOrChanged};
          if (!unchanged(found->second)) {
            if (gone(found->second)) continue;  // nothing left to move
            return Failure{kProtectedOrChanged};
          }
          selection.push_back(found->second);
        }
        return selection;
      });
  if (!selected) return Failure{kFilesBusy};
  return std::move(*selected);
}

// Nothing when lsof reliably says that no selected file is open in any process.
Status check_not_open(const std::vector<LargeFile>& selection, const std::string& lsof) {
  if (selection.empty()) return Done{};  // lsof without a name would list every open file
  std::vector<std::string> arguments{"-n", "-P", "-F", "n", "--"};
  for (const LargeFile& file : selection) arguments.push_back(file.path);
  const auto output = run_process(lsof, arguments);
  if (!output) return Failure{kCannotCheckOpen};
  if (!output->standard_output.empty()) return Failure{kInUse};
  // lsof ends with status 1 when it found none of the files open.
  if (output->exit_status != 1 || !output->standard_error.empty()) return Failure{kUnreliableCheck};
  return Done{};
}

// The home folder's Trash, opened from the root down without following a link: a Trash that is
// missing, or is or lies under a link, receives nothing.
Result<HeldFolder> trash_folder() {
  auto home_folder = home();
  if (!home_folder) return Failure{home_folder.error()};
  HeldFolder folder = hold_folder(join_path(home_folder.value(), trash_place()));
  if (!folder.open()) return Failure{kTrashRedirected};
  return folder;
}

// The file as the scan saw it, held through its folder: the folder opened without links, the
// entry's own metadata read through it.
struct CheckedFile {
  HeldFolder folder;
  std::string name;
  struct stat info {};
};

std::optional<CheckedFile> check_unchanged(const LargeFile& file) {
  if (protected_component(file.path)) return std::nullopt;
  auto entry = split_entry_path(file.path);
  if (!entry) return std::nullopt;
  CheckedFile checked{hold_folder(entry->folder), std::move(entry->name)};
  if (!checked.folder.open()) return std::nullopt;
  auto info = entry_metadata(checked.folder.fd.get(), checked.name);
  if (!info || !S_ISREG(info.value().st_mode)) return std::nullopt;
  if (fingerprint(info.value()) != file.fingerprint) return std::nullopt;
  checked.info = info.value();
  return checked;
}

// A selected file that fails its check in its turn is passed over when it is simply gone, unless
// this move took it already (the same id given twice).
bool passed_over(const std::vector<LargeFile>& selection, size_t index) {
  for (size_t i = 0; i < index; ++i) {
    if (selection[i].id == selection[index].id) return false;
  }
  return gone(selection[index]);
}

// Both answer how many files they moved.
Result<uint64_t> move_to_home_trash(const std::vector<LargeFile>& selection);
Result<uint64_t> move_to_desktop_trash(const std::vector<LargeFile>& selection);

Result<std::string> trash_locked(const std::vector<std::string>& ids, const TrashSeams& seams) {
  if (ids.empty() || ids.size() > kMaxIds) return Failure{kSelectCount};
  auto selection = select_files(ids, *seams.registry);
  if (!selection) return Failure{selection.error()};
  if (auto open = check_not_open(selection.value(), seams.lsof); !open) {
    return Failure{open.error()};
  }
  auto moved = platform::layout() == platform::Layout::kLinux
                   ? move_to_desktop_trash(selection.value())
                   : move_to_home_trash(selection.value());
  if (!moved) return Failure{moved.error()};

  const auto emptied = seams.registry->with_files([](FileRegistry::Files& content) {
    content.clear();
    return true;
  });
  if (!emptied) return Failure{kFilesBusy};
  const uint64_t count = moved.value();
  return "Moved " + files_count(count) + " to Trash. You can restore " +
         (count == 1 ? "it" : "them") + " in " + platform::words().file_manager +
         ". This has not freed disk space; empty Trash only after reviewing its contents.";
}

// The sentences of a move stopped part way; both say how many files went before it.
std::string changed_sentence(uint64_t moved) {
  return "Moved " + files_count(moved) + " to Trash; another file changed. Scan again.";
}

std::string ending_sentence(uint64_t moved) {
  return "Moved " + files_count(moved) +
         " to Trash; Orvane was closing, so the rest stayed where they were.";
}

std::string collision_sentence(uint64_t moved) {
  return "Moved " + files_count(moved) + "; Trash name collision. Scan again.";
}

std::string could_not_move_sentence(uint64_t moved, const LargeFile& file,
                                    const std::string& reason) {
  return "Moved " + files_count(moved) + " to Trash; could not move " +
         decode_utf8_lossy(file.name) + ": " + reason;
}

// What a move that returned `error` (0 when it moved) means for the whole batch.
Status move_outcome(int error, uint64_t moved, const LargeFile& file) {
  if (error == 0) return Done{};
  if (error == EEXIST) return Failure{collision_sentence(moved)};
  if (error == ESTALE) return Failure{changed_sentence(moved)};
  return Failure{could_not_move_sentence(moved, file, errno_sentence(error))};
}

// The macos layout: renamed into the home folder's .Trash.
Result<uint64_t> move_to_home_trash(const std::vector<LargeFile>& selection) {
  auto folder = trash_folder();
  if (!folder) return Failure{folder.error()};

  uint64_t moved = 0;
  const int trash_fd = folder.value().fd.get();
  const size_t name_limit = folder_name_limit(trash_fd);
  for (size_t index = 0; index < selection.size(); ++index) {
    const LargeFile& file = selection[index];
    if (ending()) return Failure{ending_sentence(moved)};
    auto checked = check_unchanged(file);
    if (!checked) {
      if (passed_over(selection, index)) continue;
      return Failure{changed_sentence(moved)};
    }
    const std::string destination = trash_name(file.id, file.name, name_limit);
    struct stat existing {};
    if (::fstatat(trash_fd, destination.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      return Failure{collision_sentence(moved)};
    }
    const int error =
        move_entry(checked->folder.fd.get(), checked->name, checked->info, trash_fd, destination);
    if (auto outcome = move_outcome(error, moved, file); !outcome) return Failure{outcome.error()};
    ++moved;
  }
  return moved;
}

// The linux layout: into the desktop's home trash, each file with its record. A file on another
// disk would have to be copied, which a move to the Trash never does: the whole move is refused
// before anything moves.
Result<uint64_t> move_to_desktop_trash(const std::vector<LargeFile>& selection) {
  auto trash = DesktopTrash::open(kTrashRedirected);
  if (!trash) return Failure{trash.error()};
  for (const LargeFile& file : selection) {
    // Read through the file's checked folder; a file that fails the check is reported in its
    // turn below, as on the other layout.
    const auto checked = check_unchanged(file);
    if (checked && checked->info.st_dev != trash.value().device()) {
      return Failure{std::string(kOtherDiskStart) + decode_utf8_lossy(file.name) +
                     std::string(kOtherDiskEnd)};
    }
  }
  uint64_t moved = 0;
  for (size_t index = 0; index < selection.size(); ++index) {
    const LargeFile& file = selection[index];
    if (ending()) return Failure{ending_sentence(moved)};
    auto checked = check_unchanged(file);
    if (!checked) {
      if (passed_over(selection, index)) continue;
      return Failure{changed_sentence(moved)};
    }
    const std::string name = trash_name(file.id, file.name, trash.value().name_limit());
    if (trash.value().taken(name)) return Failure{collision_sentence(moved)};
    // The record first, so the file is never in the Trash without saying where it came from; it
    // is taken back when the move fails.
    if (auto recorded = trash.value().record(name, file.path, std::time(nullptr)); !recorded) {
      return Failure{could_not_move_sentence(moved, file, recorded.error())};
    }
    const int error = move_entry(checked->folder.fd.get(), checked->name, checked->info,
                                 trash.value().files(), name);
    if (error != 0) trash.value().forget(name);
    if (auto outcome = move_outcome(error, moved, file); !outcome) return Failure{outcome.error()};
    ++moved;
  }
  return moved;
}

}  // namespace

bool unchanged(const LargeFile& file) {
  return check_unchanged(file).has_value();
}

Result<std::string> move_to_trash(const std::vector<std::string>& ids, const TrashSeams& seams) {
  return with_care_lock(*seams.storage_lock, seams.storage_lock_file, [&] {
    auto moved = trash_locked(ids, seams);
    // Also after a failed move: files moved before it failed are in the Trash now.
    storage_changed(*seams.plan, seams.storage_lock_file);
    return moved;
  });
}

}  // namespace orvane
