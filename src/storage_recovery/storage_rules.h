#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage_recovery/storage_records.h"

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
// entries summed recursively (saturating, links never followed), anything unreadable 0.
uint64_t path_size(const std::string& path);
// The same for an entry whose own metadata `info` has just been read.
uint64_t path_size(const std::string& path, const struct stat& info);

// `path` with the home folder written as "~/" when it lies under HOME (whole components).
std::string display_path(const std::string& path);

// Reads the item's own modification time; the second form takes one already read.
RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts);
RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts,
                           std::optional<FileTime> modified);

// A cache folder Orvane may enter: its name is UTF-8, ends in no bundle extension and holds no
// protected word (browsers, mail, notes, cloud data, credentials, developer tools).
bool is_safe_cache_dir(std::string_view folder_path);

// The file is writable by its owner, in a folder its owner may write and search, and both belong
// to the owner of the home folder. Judged by mode bits and owner ids, so it answers the same for
// root as for the user.
bool cache_file_removable(const std::string& path);

// ASCII letters of `name`, lower-cased, up to its first digit ("Slack-4.41.105" gives "slack").
std::string normalize_app_name(std::string_view name);

// Regular files at least `days` old, removable and not empty, under `folder` and its safe
// sub-folders, appended in walk order with the cache texts.
void collect_old_files(const std::string& folder, uint64_t days, std::vector<RecoveryItem>& items);

// The walk of `collect_old_files` over several folders. Found files are kept compactly (their
// folder once, their name and metadata) and become records only at the end, when their number is
// known: a large cache tree then costs one exact allocation per record text and no regrowth.
class OldCacheFiles {
 public:
  explicit OldCacheFiles(uint64_t days);  // reads the home folder's owner once

  void find_under(const std::string& folder);
  // Appends the records of everything found so far, in walk order, with the cache texts.
  void append_items(std::vector<RecoveryItem>& items) const;

 private:
  struct Folder {
    std::string path;
    std::string shown;  // its display path
  };
  struct Found {
    size_t folder;
    size_t name_at;  // in names_
    size_t name_length;
    uint64_t size;
    FileTime modified;
  };

  void walk(int fd, const struct stat& info, const std::string& path, const std::string& shown);

  uint64_t days_;
  std::optional<uid_t> home_owner_;
  std::vector<Folder> folders_;
  std::vector<Found> found_;
  std::string names_;
};

}  // namespace orvane
