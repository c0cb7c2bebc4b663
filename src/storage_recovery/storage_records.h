#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage_recovery/file_system.h"

namespace orvane {

// A preview lists, and a run touches, at most this many items: the largest.
inline constexpr size_t kPreviewItemLimit = 500;

// One file or folder that a storage care action would remove.
struct RecoveryItem {
  std::string name;  // last path component; "Item" when none or not UTF-8
  std::string reason;
  std::string path;                  // absolute
  std::string display_path;          // home folder written as "~/"
  std::optional<FileTime> modified;  // of the item itself, when the estimate could read it
  std::string kind;                  // "Trash item", "Downloaded installer" or "Temporary file"
  std::string confidence;
  std::string interruption;
  uint64_t size = 0;  // bytes, from path_size
  // The entry the estimate saw; a run removes only that same entry.
  std::optional<EntryId> entry;
  bool folder = false;  // a folder by its own metadata when the estimate saw it
};

// What one action found; every text but the items is a constant of the action.
struct ActionEstimate {
  // Largest first, ties in walk order; an estimate keeps at most kPreviewItemLimit of them.
  std::vector<RecoveryItem> items;
  // The items found beyond those kept: how many, and their bytes (saturating).
  uint64_t omitted_count = 0;
  uint64_t omitted_bytes = 0;
  // One entry "{name}: {sentence}" for each item the estimate found but could not measure: it is
  // never an item, and a run reports it as an error.
  std::vector<std::string> problems;
  // The folder the action walked (absolute; empty when it has none) and how its items group in a
  // preview: by the first folder below it (caches), else all under `place_name`.
  std::string place;
  std::string place_name;
  bool group_by_first_folder = false;
  std::string action_id;
  std::string title;
  std::string description;
  std::string why_recommended;
  std::string risk;
  std::string interruption;
  std::string confidence;
  std::string confidence_reason;
};

// Bytes of every item found, kept or omitted, saturating.
uint64_t estimate_total(const ActionEstimate& estimate);
// Every item found, kept or omitted.
uint64_t estimate_count(const ActionEstimate& estimate);
// Sum of the sizes of these items, saturating.
uint64_t items_total(const std::vector<RecoveryItem>& items);

// Keeps the `limit` largest of the items offered to it, ties in the order offered, and only
// counts the rest: a walk over any number of items holds at most `limit` records.
class LargestItems {
 public:
  explicit LargestItems(size_t limit = kPreviewItemLimit) : limit_(limit) {}

  // Whether an item of `size` offered now would be kept; when not, `count` it instead of
  // building its record.
  bool would_keep(uint64_t size) const;
  void add(RecoveryItem item);
  void count(uint64_t size);
  // Appends the kept items to `estimate`, largest first and ties in the order offered, and adds
  // the rest to its omitted count and bytes.
  void move_into(ActionEstimate& estimate);

 private:
  struct Kept {
    RecoveryItem item;
    uint64_t order;
  };
  static bool ranks_before(const Kept& a, const Kept& b);

  size_t limit_;
  uint64_t offered_ = 0;
  std::vector<Kept> kept_;  // a heap whose front ranks last
  uint64_t omitted_count_ = 0;
  uint64_t omitted_bytes_ = 0;
};

}  // namespace orvane
