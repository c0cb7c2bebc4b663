#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

// The record the freedesktop Trash keeps for each trashed item: info/NAME.trashinfo beside
// files/NAME, saying where the item came from and when it was trashed, so that the desktop's file
// manager can list it and put it back.
namespace orvane::platform {

inline constexpr std::string_view kTrashInfoSuffix = ".trashinfo";

// `path` with every byte other than ASCII letters, digits, "-._~" and "/" written as %XX (upper
// case hex), as the Trash convention asks of the Path key.
std::string percent_encode_path(std::string_view path);
// The reverse; nothing when a '%' is not followed by two hex digits or the result holds a NUL.
std::optional<std::string> percent_decode(std::string_view text);

// "YYYY-MM-DDThh:mm:ss" of `when` in local time.
std::string deletion_date(std::time_t when);

// The whole record for an item trashed from `original_path` (absolute) at `when`.
std::string trash_info_text(std::string_view original_path, std::time_t when);

struct TrashInfo {
  std::string path;           // decoded
  std::string deletion_date;  // as written
};

// Reads a record: the group "[Trash Info]" first (blank lines and comments may come before it),
// then its keys; Path (decoded, absolute) is required, DeletionDate optional. Keys of other groups
// are ignored. Nothing when the record is malformed. Linear in the size of the text.
std::optional<TrashInfo> parse_trash_info(std::string_view text);

// Creates `name`.trashinfo in the info folder open as `info_folder`, exclusively (an existing
// record is never overwritten, and a link there is not followed), mode 0600, and writes the record.
// If writing fails the new file is removed again. The failure holds the system's description.
Status create_trash_info(int info_folder, std::string_view name, std::string_view original_path,
                         std::time_t when);

// Removes `name`.trashinfo from the info folder open as `info_folder`; a record that is not
// there counts as removed. The failure holds the system's description.
Status remove_trash_info(int info_folder, std::string_view name);

}  // namespace orvane::platform
