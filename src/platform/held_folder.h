#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

// The one walk down folders by descriptor. Each step opens the next folder relative to the one
// just opened, so a folder swapped for a link between two steps cannot redirect the walk: the
// rules below say where a link is refused (never followed) and whether missing folders are made.
namespace orvane {

struct WalkRules {
  // Make each missing folder on the way, mode 0700, before opening it.
  bool create = false;
  // Follow links on the way to the last folder (ones the user made, such as a home folder on
  // another disk); the last folder itself must still be a real one. Off: no link anywhere.
  bool links_above_last = false;
  // Take ".." steps as they come; off, any ".." step is refused like a link (ELOOP).
  bool parent_steps = false;
};

// Which step of the walk failed.
enum class WalkStep {
  kStart,  // opening the folder the walk starts from
  kMake,   // making a missing folder
  kOpen,   // opening a folder on the way, or the last one
};

// A folder opened by the walk, or why it could not be opened.
struct HeldFolder {
  UniqueFd fd;
  int error = 0;  // errno when it is not open
  WalkStep failed_step = WalkStep::kOpen;

  bool open() const { return fd.valid(); }
  // A symbolic link or a refused ".." step lies on the way.
  bool redirected() const { return !open() && error == ELOOP; }
};

// `relative` below the open folder `base` (which stays the caller's). An empty `relative` opens
// `base` again. Where no link is allowed, a link met is reported as ELOOP.
HeldFolder hold_folder_below(int base, std::string_view relative, const WalkRules& rules = {});
// The absolute `path`, from the root folder down; a relative path fails with ENOENT.
HeldFolder hold_folder(const std::string& path, const WalkRules& rules = {});
// `relative` below the home folder: the home folder by its path (as the user set it, links and
// all), everything below it by the rules.
HeldFolder hold_place(const std::string& home, std::string_view relative,
                      const WalkRules& rules = {});

namespace platform {

// hold_folder_below with no link and no ".." step allowed, in the form of the system calls it
// stands for: the descriptor (close-on-exec), or -1 with errno set.
int open_folder_without_links(int folder_fd, std::string_view relative);

}  // namespace platform
}  // namespace orvane
