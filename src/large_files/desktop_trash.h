#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <utility>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace orvane {

// The desktop's home trash (linux layout) opened for moves: its files and info folders held
// open, so what was checked is what receives the files.
class DesktopTrash {
 public:
  // Opens (and makes, mode 0700, when missing) the home trash below the home folder, every folder
  // from the home folder down opened without following a link. Fails with `redirected_sentence`
  // when the place is not known, lies outside the home folder or is reached through a link, with
  // kTrashOtherOwner when the trash or one of its two folders belongs to another user, and with
  // the system's words for any other cause (no permission, a full disk, a missing home folder).
  static Result<DesktopTrash> open(const std::string& redirected_sentence);

  DesktopTrash(DesktopTrash&& other) noexcept = default;
  DesktopTrash& operator=(DesktopTrash&&) = delete;
  DesktopTrash(const DesktopTrash&) = delete;

  // The device the trash lies on; a file on any other cannot be moved into it.
  dev_t device() const { return device_; }

  // Longest name, in bytes, that fits in files/ and leaves room for its record's suffix in info/.
  size_t name_limit() const;

  // Whether something named `name` is already in files/ or has a record in info/.
  bool taken(const std::string& name) const;

  // The files folder, held open: moves go into it relative to this descriptor.
  int files() const { return files_.get(); }

  // Writes info/`name`.trashinfo exclusively (original path `from`, deletion date `when`), never
  // over an existing record. The failure holds the system's description.
  Status record(const std::string& name, const std::string& from, std::time_t when) const;
  // Takes back the record of a move that failed.
  void forget(const std::string& name) const;

 private:
  DesktopTrash(UniqueFd files, UniqueFd info, dev_t device)
      : files_(std::move(files)), info_(std::move(info)), device_(device) {}
  UniqueFd files_;
  UniqueFd info_;
  dev_t device_;
};

}  // namespace orvane
