#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/user_dirs.h"

// The places storage care and the file review work in, for the process's layout (layout()).
// macos: the home folder's .Trash, Library/Caches and Downloads, Desktop and Documents, and the
// application bundles of /Applications. linux: the freedesktop home trash, cache folder, named user
// folders and desktop entries. Nothing when the home folder is unknown; callers say that in their
// own words. A place of the linux layout that lies outside the home folder counts as missing, so
// nothing outside the home folder is ever listed for removal.
namespace orvane::platform {

struct TrashPlace {
  std::string files;  // the folder whose top-level entries are the trashed items
  // linux: the folder of the items' .trashinfo records (files/NAME has info/NAME.trashinfo).
  std::optional<std::string> info;
};

std::optional<TrashPlace> trash_place();
std::optional<std::string> cache_folder();
std::optional<std::string> download_folder();
// Desktop and Documents too, and on the linux layout only Videos, Music and Pictures; see
// user_folder() for the linux layout's rules.
std::optional<std::string> named_folder(UserFolder which);

// Installer extensions, lower case, compared with the lower-cased extension of a file name.
std::span<const std::string_view> installer_extensions();

// The folders where installed applications are looked for, top level only.
std::vector<std::string> application_folders();
// The names of the applications installed in `folders`: application bundle names without ".app"
// (macos), desktop entry names and Names (linux).
std::vector<std::string> installed_application_names(const std::vector<std::string>& folders);

}  // namespace orvane::platform
