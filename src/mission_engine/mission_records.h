#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The mission records the page and the question router read. Plain values; each is written as
// JSON by mission_json.h with its keys in a fixed order.

struct MissionAction {
  std::string id;  // mission identifier, ':', the provider's action identifier
  std::string title;
  std::string description;
  std::string confidence;
  std::string confidence_reason;
  std::string why_recommended;
  std::string estimated_benefit;
  uint64_t estimated_benefit_bytes = 0;
  std::string interruption;
  std::string risk;
  uint64_t preview_item_count = 0;  // every item found, before any preview limit
  std::string status;
};

struct OrvaneMission {
  std::string id;
  std::string category;
  std::string mission_title;
  std::string title;
  std::string summary;
  std::string explanation;
  std::string confidence;
  std::string confidence_reason;
  std::string status;
  uint32_t priority = 0;
  std::string estimated_benefit;
  uint64_t estimated_benefit_bytes = 0;
  std::string expected_benefit;
  std::string expected_interruption;
  std::string estimated_duration;
  std::string diagnosis;
  std::string recovery_plan;
  std::vector<MissionAction> actions;
};

struct MissionPreviewFile {
  std::string name;
  std::string item_kind;
  std::string size;
  std::string path;  // for display, home folder as "~/"
  std::string reason;
  std::string confidence;
  std::string expected_benefit;
  std::string interruption;
};

// The listed items one folder owns (for caches, the first folder below the cache folder).
struct MissionPreviewGroup {
  std::string name;     // the folder's name, as text
  std::string path;     // for display, home folder as "~/"
  std::string summary;  // "{name} — {count} files · {size}" ("items" when it holds a folder)
  uint64_t item_count = 0;
  std::string size;
  uint64_t size_bytes = 0;
  std::vector<uint32_t> file_indexes;  // into MissionPreview::files, in list order
};

struct MissionPreview {
  std::string action_id;
  std::string title;
  std::string what_i_found;
  std::string why_selected;
  std::string confidence;
  std::string risk;
  std::string interruption;
  std::string estimated_recovery;
  uint64_t estimated_recovery_bytes = 0;
  std::vector<MissionPreviewFile> files;  // largest first
  uint64_t omitted_count = 0;             // found but neither listed nor touched
  // Every listed item in exactly one group; the largest group first, ties in list order.
  std::vector<MissionPreviewGroup> groups;
};

struct MissionExplanation {
  std::string action_id;
  std::string title;
  std::string reason;
  std::string confidence;
  std::string confidence_reason;
  std::string expected_benefit;
  std::string risk;
  std::string interruption;
};

struct MissionResult {
  std::string action_id;
  std::string title;
  bool success = false;
  bool completed = false;
  bool skipped = false;
  bool failed = false;
  std::string storage_before;
  uint64_t storage_before_bytes = 0;
  std::string storage_after;
  uint64_t storage_after_bytes = 0;
  std::string recovered;
  uint64_t recovered_bytes = 0;
  std::string recovered_space;
  uint64_t recovered_space_bytes = 0;
  std::string current_free_space;
  uint64_t current_free_space_bytes = 0;
  std::string storage_health;
  std::string duration;
  uint64_t duration_seconds = 0;
  uint64_t actions_completed = 0;
  uint64_t skipped_items = 0;
  bool verified = false;
  std::string verification;
  std::vector<std::string> errors;  // "{name}: {reason}", in item order
};

struct MissionRegistrySnapshot {
  std::optional<OrvaneMission> top_mission;
  std::vector<OrvaneMission> other_opportunities;
};

struct AskOrvaneRoute {
  std::string route;  // "mission" or "today"
  std::string category;
  std::optional<std::string> mission_id;
  std::string reason;
};

}  // namespace orvane
