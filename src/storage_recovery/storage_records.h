#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage_recovery/file_system.h"

namespace orvane {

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
  std::vector<RecoveryItem> items;  // in walk order
  std::string action_id;
  std::string title;
  std::string description;
  std::string why_recommended;
  std::string risk;
  std::string interruption;
  std::string confidence;
  std::string confidence_reason;
};

// Sum of the items' sizes, saturating.
uint64_t estimate_total(const ActionEstimate& estimate);
uint64_t items_total(const std::vector<RecoveryItem>& items);

}  // namespace orvane
