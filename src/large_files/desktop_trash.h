#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "util/result.h"

namespace orvane {

// The desktop's home trash (linux layout) opened for moves: its files and info folders held
// open, so what was checked is what receives the files.
class DesktopTrash {
 public:
  // Opens (and makes, mode 0700, when missing) the home trash below the home folder, every folder
  // from the home folder down opened without following a link. Fails with kTrashRedirected's
  // sentence when the place is missing, outside the home folder or reached through a link, and
  // with kTrashOtherOwner when the trash or one of its two folders belongs to another user.
  static Result<DesktopTrash> open(const std::string& redirected_sentence);

  DesktopTrash(DesktopTrash&& other) noexcept;
  DesktopTrash& operator=(DesktopTrash&&) = delete;
  DesktopTrash(const DesktopTrash&) = delete;
  ~DesktopTrash();

  // The device the trash lies on; a file on any other cannot be moved into it.
  dev_t device() const { return device_; }

  // Whether something named `name` is already in files/ or has a record in info/.
  bool taken(const std::string& name) const;

  // Writes info/`name`.trashinfo exclusively (original path `from`, deletion date `when`), then
  // renames `from` to files/`name` without replacing anything; if the rename fails, the record
  // is removed again. The failure holds the system's description.
  Status move(const std::string& from, const std::string& name, std::time_t when) const;

 private:
  DesktopTrash(int files, int info, dev_t device) : files_(files), info_(info), device_(device) {}
  int files_;
  int info_;
  dev_t device_;
};

}  // namespace orvane
