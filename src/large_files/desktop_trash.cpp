/*
 * Opens the desktop's home trash by walking from the home folder down through held folder
 * descriptors, then keeps descriptors to its files and info folders so that later work acts on
 * those exact folders rather than on paths looked up again. `open` checks that the trash lies
 * under the home folder, opens each step without following a link (making missing folders), and
 * checks the owner of all three folders. `name_limit`, `taken`, `record` and `forget` then work
 * only through the two held descriptors.
 */
#include "large_files/desktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "large_files/review_texts.h"
#include "large_files/trash_names.h"
#include "platform/errno_text.h"
#include "platform/held_folder.h"
#include "platform/places.h"
#include "platform/trash_info.h"
#include "platform/xdg_base_dirs.h"
#include "util/path_text.h"

namespace orvane {
namespace {

// A folder of the trash that did not open: a link on the way is the redirected trash, any other
// cause (no permission, a full disk, something missing) is said as it is.
Failure not_opened(int error, const std::string& redirected_sentence) {
  // ELOOP is what an open that refuses to follow a link reports when it meets one, so it means the
  // trash is reached through a link.
  if (error == ELOOP) return Failure{redirected_sentence};
  return Failure{std::string(kTrashNotOpenedStart) + errno_sentence(error) +
                 std::string(kTrashNotOpenedEnd)};
}

}  // namespace

Result<DesktopTrash> DesktopTrash::open(const std::string& redirected_sentence) {
  const auto home = platform::home_folder();
  const auto place = platform::trash_place();
  // Without a home folder or a known trash place with an info folder, where the trash lies cannot
  // be judged.
  if (!home || !place || !place->info) return Failure{redirected_sentence};
  const auto normal_home = platform::normal_absolute_path(*home);
  // The trash folder is the parent of its files folder; both paths are normalized so that
  // `lies_under` compares like with like.
  const auto trash = platform::normal_absolute_path(parent_path(place->files));
  if (!normal_home || !trash || !platform::lies_under(*trash, *normal_home)) {
    return Failure{redirected_sentence};
  }
  // The home folder itself is where the walk starts; every folder below it is checked, and a
  // missing one is made.
  WalkRules rules;
  rules.create = true;
  const HeldFolder folder =
      hold_place(*normal_home, std::string_view(*trash).substr(normal_home->size()), rules);
  if (!folder.open()) return not_opened(folder.error, redirected_sentence);
  HeldFolder files = hold_folder_below(folder.fd.get(), "files", rules);
  if (!files.open()) return not_opened(files.error, redirected_sentence);
  HeldFolder info = hold_folder_below(folder.fd.get(), "info", rules);
  if (!info.open()) return not_opened(info.error, redirected_sentence);
  struct stat trash_info {
  }, files_info{}, info_info{};
  // The owners are read from the held descriptors, so the folders checked are the ones kept.
  const bool opened = ::fstat(folder.fd.get(), &trash_info) == 0 &&
                      ::fstat(files.fd.get(), &files_info) == 0 &&
                      ::fstat(info.fd.get(), &info_info) == 0;
  if (!opened) return not_opened(errno, redirected_sentence);
  // The device comes from files/, since moves go into that folder.
  DesktopTrash held(std::move(files.fd), std::move(info.fd), files_info.st_dev);
  const uid_t user = ::geteuid();
  if (trash_info.st_uid != user || files_info.st_uid != user || info_info.st_uid != user) {
    return Failure{std::string(kTrashOtherOwner)};
  }
  return held;
}

size_t DesktopTrash::name_limit() const {
  const size_t records = folder_name_limit(info_.get());
  const size_t suffix = platform::kTrashInfoSuffix.size();
  // With an info/ limit of 255 bytes and a 10-byte ".trashinfo" suffix, names are capped at 245
  // (or lower if files/ allows less); a limit no longer than the suffix gives 0.
  return std::min(folder_name_limit(files_.get()), records > suffix ? records - suffix : 0);
}

bool DesktopTrash::taken(const std::string& name) const {
  struct stat existing {};
  const std::string record = name + std::string(platform::kTrashInfoSuffix);
  // Links are not followed, so a dangling link still counts as taken; any other failure of both
  // lookups counts the name as free.
  return ::fstatat(files_.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ||
         ::fstatat(info_.get(), record.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
}

Status DesktopTrash::record(const std::string& name, const std::string& from,
                            std::time_t when) const {
  return platform::create_trash_info(info_.get(), name, from, when);
}

// The removal's result is dropped, so a record that stays behind keeps `taken` reporting the name
// as used.
void DesktopTrash::forget(const std::string& name) const {
  (void)platform::remove_trash_info(info_.get(), name);
}

}  // namespace orvane
