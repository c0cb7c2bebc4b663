#include "large_files/desktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "large_files/review_texts.h"
#include "large_files/trash_names.h"
#include "platform/places.h"
#include "platform/trash_info.h"
#include "platform/xdg_base_dirs.h"
#include "storage_recovery/file_system.h"
#include "util/text.h"

namespace orvane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens `name` below the open folder `parent`, making it (0700) first when it is missing. A link
// in its place is never followed. -1 with errno on failure.
int open_or_make(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), kFolderFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), kFolderFlags);
}

}  // namespace

Result<DesktopTrash> DesktopTrash::open(const std::string& redirected_sentence) {
  const auto home = platform::home_folder();
  const auto place = platform::trash_place();
  if (!home || !place || !place->info) return Failure{redirected_sentence};
  const auto normal_home = platform::normal_absolute_path(*home);
  const auto trash = platform::normal_absolute_path(parent_path(place->files));
  if (!normal_home || !trash || !platform::lies_under(*trash, *normal_home)) {
    return Failure{redirected_sentence};
  }
  // The home folder itself is where the walk starts; every folder below it is checked.
  int folder = ::open(normal_home->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failure{redirected_sentence};
  for (std::string_view part :
       split_nonempty(std::string_view(*trash).substr(normal_home->size()), '/')) {
    const int next = open_or_make(folder, std::string(part));
    ::close(folder);
    if (next < 0) return Failure{redirected_sentence};
    folder = next;
  }
  const int files = open_or_make(folder, "files");
  const int info = files < 0 ? -1 : open_or_make(folder, "info");
  struct stat trash_info {
  }, files_info{}, info_info{};
  const bool opened = files >= 0 && info >= 0 && ::fstat(folder, &trash_info) == 0 &&
                      ::fstat(files, &files_info) == 0 && ::fstat(info, &info_info) == 0;
  ::close(folder);
  DesktopTrash held(files, info, files_info.st_dev);
  if (!opened) return Failure{redirected_sentence};
  const uid_t user = ::geteuid();
  if (trash_info.st_uid != user || files_info.st_uid != user || info_info.st_uid != user) {
    return Failure{std::string(kTrashOtherOwner)};
  }
  return held;
}

DesktopTrash::DesktopTrash(DesktopTrash&& other) noexcept
    : files_(other.files_), info_(other.info_), device_(other.device_) {
  other.files_ = -1;
  other.info_ = -1;
}

DesktopTrash::~DesktopTrash() {
  if (files_ >= 0) ::close(files_);
  if (info_ >= 0) ::close(info_);
}

size_t DesktopTrash::name_limit() const {
  const size_t records = folder_name_limit(info_);
  const size_t suffix = platform::kTrashInfoSuffix.size();
  return std::min(folder_name_limit(files_), records > suffix ? records - suffix : 0);
}

bool DesktopTrash::taken(const std::string& name) const {
  struct stat existing {};
  const std::string record = name + std::string(platform::kTrashInfoSuffix);
  return ::fstatat(files_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ||
         ::fstatat(info_, record.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
}

Status DesktopTrash::record(const std::string& name, const std::string& from,
                            std::time_t when) const {
  return platform::create_trash_info(info_, name, from, when);
}

void DesktopTrash::forget(const std::string& name) const {
  (void)platform::remove_trash_info(info_, name);
}

}  // namespace orvane
