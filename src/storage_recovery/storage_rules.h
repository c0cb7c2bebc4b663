#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage_recovery/storage_records.h"
#include "util/result.h"

namespace orvane {

// The texts an action gives each of its items.
struct ItemTexts {
  std::string_view kind;
  std::string_view reason;
  std::string_view confidence;
  std::string_view interruption;
};

// The whole number of days in `variable` (an optional leading '+', digits only, above 0), else
// `default_days`.
uint64_t age_threshold_days(const char* variable, uint64_t default_days);

// Whether the path (links followed) was last modified at least `days` whole days ago. A time in
// the future, or one that cannot be read, is never old enough.
bool is_older_than(const std::string& path, uint64_t days);
bool is_older_than(const struct stat& info, uint64_t days);

// Bytes the entry occupies by its own metadata: a link's or file's own length, a folder's
// entries summed recursively (saturating, links never followed), anything else 0. A folder whose
// walk cannot be completed (an entry or sub-folder that cannot be read, the open-file limit) fails
// with the system's description: a part of a size is never given as the size.
Result<uint64_t> path_size(const std::string& path);
// The same for an entry whose own metadata `info` has just been read.
Result<uint64_t> path_size(const std::string& path, const struct stat& info);

// The same for the entry `name` of the open folder `folder`, whose own metadata is `info`.
Result<uint64_t> entry_size(int folder, std::string_view name, const struct stat& info);

// The name an item shows for the entry `name`: the name itself, or "Item" when it is not UTF-8.
std::string item_name_of(std::string_view name);

// Reads the item's own metadata (time, device and inode); the second form takes it already read.
RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts);
RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts,
                           const struct stat& info);

// A cache folder Orvane may enter: its name is UTF-8, ends in no bundle extension and holds no
// protected word (browsers, mail, notes, cloud data, credentials, developer tools).
bool is_safe_cache_dir(std::string_view folder_path);

// The file is writable by its owner, in a folder its owner may write and search, and both belong
// to the owner of the home folder. Judged by mode bits and owner ids, so it answers the same for
// root as for the user.
bool cache_file_removable(const std::string& path);
// The same test on metadata already read: the file's own, its folder's, the home folder's owner.
bool cache_file_removable(const struct stat& file, const struct stat& parent, uid_t owner);

// The owner of the home folder; nothing when it has none or cannot be read.
std::optional<uid_t> home_owner();

// ASCII letters of `name`, lower-cased, up to its first digit ("Slack-4.41.105" gives "slack").
std::string normalize_app_name(std::string_view name);

// Regular files at least `days` old, removable and not empty, under safe cache folders, walked in
// the order the folders list them. Only the largest kPreviewItemLimit become records; the rest
// are counted. Folders and entries that cannot be read are passed over.
class OldCacheFiles {
 public:
  explicit OldCacheFiles(uint64_t days);  // reads the home folder's owner once
  ~OldCacheFiles();
  OldCacheFiles(const OldCacheFiles&) = delete;
  OldCacheFiles& operator=(const OldCacheFiles&) = delete;

  void find_under(const std::string& folder);
  // The safe folder `name` of the open folder `parent`, opened without following a link;
  // `folder` is its path, for the records.
  void find_under(int parent, std::string_view name, const std::string& folder);
  // Moves what was found into `estimate`: the kept items with the cache texts, and the counts.
  void move_into(ActionEstimate& estimate);

 private:
  class Walker;
  void walk(int fd, const std::string& path);

  uint64_t days_;
  std::optional<uid_t> home_owner_;
  LargestItems found_;
};

}  // namespace orvane
