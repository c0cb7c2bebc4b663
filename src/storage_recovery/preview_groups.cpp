/*
 * Sorts an estimate's items into display groups: each item joins the group of the first folder
 * below the estimate's place, or one shared place group when grouping is off or the item has no
 * such folder. Groups are created in the order their first item appears, and their sizes are
 * summed with saturation. They are then stably sorted largest first and finished with a count, a
 * formatted size and a summary line.
 */
#include "storage_recovery/preview_groups.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "storage_common/display_path.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/storage_format.h"
#include "storage_recovery/storage_rules.h"
#include "util/saturating.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

// The first component of `path` below `place`, when it lies below it with more after it.
std::optional<std::string_view> first_folder_below(std::string_view path, std::string_view place) {
  // The match must end at a component boundary: with place "/h/.cache", the path "/h/.cachex/a/b"
  // leaves rest "x/a/b", which does not start with a slash and is rejected.
  if (place.empty() || !path.starts_with(place)) return std::nullopt;
  std::string_view rest = path.substr(place.size());
  if (!place.ends_with('/')) {
    if (!rest.starts_with('/')) return std::nullopt;
    rest.remove_prefix(1);
  }
  const size_t slash = rest.find('/');
  // No slash means the item sits directly in the place (rest "pip" for ".../.cache/pip"), so it
  // goes to the place group; a slash at 0 comes from a doubled slash.
  if (slash == 0 || slash == std::string_view::npos) return std::nullopt;
  return rest.substr(0, slash);
}

// holds_folder only picks the summary's wording: "items" once any member is a folder, "files"
// otherwise.
struct Building {
  MissionPreviewGroup group;
  bool holds_folder = false;
};

}  // namespace

std::vector<MissionPreviewGroup> preview_groups(const ActionEstimate& estimate) {
  std::vector<Building> groups;
  // Keyed by the folder's bytes; the place's own group has no key.
  std::map<std::string, size_t, std::less<>> by_folder;
  std::optional<size_t> place_group;
  for (size_t i = 0; i < estimate.items.size(); ++i) {
    const RecoveryItem& item = estimate.items[i];
    std::optional<std::string_view> folder;
    if (estimate.group_by_first_folder) folder = first_folder_below(item.path, estimate.place);
    size_t at = 0;
    if (folder) {
      auto found = by_folder.find(*folder);
      if (found == by_folder.end()) {
        Building made;
        made.group.name = decode_utf8_lossy(*folder);
        made.group.path = display_path(join_path(estimate.place, *folder));
        groups.push_back(std::move(made));
        found = by_folder.emplace(std::string(*folder), groups.size() - 1).first;
      }
      at = found->second;
    } else {
      if (!place_group) {
        Building made;
        made.group.name = estimate.place_name;
        made.group.path = estimate.place.empty() ? "" : display_path(estimate.place);
        groups.push_back(std::move(made));
        place_group = groups.size() - 1;
      }
      at = *place_group;
    }
    Building& building = groups[at];
    building.group.file_indexes.push_back(static_cast<uint32_t>(i));
    building.group.size_bytes = saturating_add(building.group.size_bytes, item.size);
    building.holds_folder = building.holds_folder || item.folder;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Building& a, const Building& b) {
    return a.group.size_bytes > b.group.size_bytes;
  });
  std::vector<MissionPreviewGroup> done;
  done.reserve(groups.size());
  for (Building& building : groups) {
    MissionPreviewGroup& group = building.group;
    group.item_count = group.file_indexes.size();
    group.size = format_bytes(group.size_bytes);
    group.summary = group.name + " \u2014 " +
                    count_of(group.item_count, building.holds_folder ? "item" : "file",
                             building.holds_folder ? "items" : "files") +
                    " \u00b7 " + group.size;
    done.push_back(std::move(group));
  }
  return done;
}

}  // namespace orvane
