/*
 * Turns action estimates into what the mission page shows. plan keeps the estimates that found
 * bytes and summarizes each as a MissionAction. storage_mission sums their benefits and returns
 * either a calm mission below kMissionThresholdBytes or a full one that carries the actions.
 * keep_largest_items trims an estimate to the preview limit before preview_from_estimate lists its
 * files and groups, and every action is addressed by full_action_id.
 */
#include "storage_recovery/storage_mission_plan.h"

#include <algorithm>

#include "storage_recovery/preview_groups.h"
#include "storage_recovery/storage_actions.h"
#include "storage_recovery/storage_format.h"
#include "util/saturating.h"
#include "util/text.h"

namespace orvane {
namespace {

// Matches the bare action identifiers; any other one gets the generic sentence.
std::string what_i_found(const std::string& action_id) {
  if (action_id == kEmptyTrashId) return "I found items already waiting in Trash.";
  if (action_id == kInstallersId) return "I found old installers in Downloads.";
  if (action_id == kCachesId) {
    return "I found temporary files that your applications can recreate automatically.";
  }
  return "I found recoverable storage.";
}

// Fields shared by the calm and the full mission; the callers set the rest.
OrvaneMission mission_base(uint64_t total) {
  OrvaneMission mission;
  mission.id = kStorageMissionId;
  mission.category = "Storage";
  mission.mission_title = "Storage Mission";
  mission.status = "Ready";
  mission.estimated_benefit = format_bytes(total);
  mission.estimated_benefit_bytes = total;
  mission.expected_interruption = "Review each action before continuing";
  return mission;
}

OrvaneMission calm_mission(uint64_t total) {
  OrvaneMission mission = mission_base(total);
  mission.title = "Review larger files for more options.";
  mission.summary =
      "I checked the safest places first and did not find enough recoverable space to need a "
      "mission.";
  mission.explanation =
      "I checked Trash, old installers, and temporary application files. Nothing large enough "
      "needs a care moment.";
  mission.confidence = "High";
  mission.confidence_reason =
      "These checks avoid personal documents and only look in places that are normally safe to "
      "tidy.";
  // Priority 10 here, against 80 for a full mission.
  mission.priority = 10;
  mission.expected_benefit = format_bytes(total);
  mission.estimated_duration = "No care moment needed";
  mission.diagnosis =
      "The safest storage locations do not currently contain enough recoverable space to need "
      "attention.";
  mission.recovery_plan = "Use the large-file review to inspect archives and other storage.";
  return mission;
}

}  // namespace

// The mission identifier and the bare action identifier joined by a colon; the preview, the
// summary and the explanation all use this form.
std::string full_action_id(const ActionEstimate& estimate) {
  return std::string(kStorageMissionId) + ":" + estimate.action_id;
}

MissionAction action_summary(const ActionEstimate& estimate) {
  const uint64_t total = estimate_total(estimate);
  MissionAction action;
  action.id = full_action_id(estimate);
  action.title = estimate.title;
  action.description = estimate.description;
  action.confidence = estimate.confidence;
  action.confidence_reason = estimate.confidence_reason;
  action.why_recommended = estimate.why_recommended;
  action.estimated_benefit = format_bytes(total);
  action.estimated_benefit_bytes = total;
  action.interruption = estimate.interruption;
  action.risk = estimate.risk;
  // The benefit comes from estimate_total and the count from estimate_count, not from the listed
  // items alone.
  action.preview_item_count = estimate_count(estimate);
  action.status = "Ready";
  return action;
}

std::vector<MissionAction> plan(const std::vector<ActionEstimate>& estimates) {
  std::vector<MissionAction> planned;
  for (const auto& estimate : estimates) {
    // An estimate with no items, or whose total is zero, gives no action; the others keep their
    // input order.
    if (!estimate.items.empty() && estimate_total(estimate) > 0) {
      planned.push_back(action_summary(estimate));
    }
  }
  return planned;
}

OrvaneMission storage_mission(std::vector<MissionAction> planned) {
  uint64_t total = 0;
  for (const auto& action : planned) total = saturating_add(total, action.estimated_benefit_bytes);
  // Below the threshold, the calm mission is returned without the planned actions, though its
  // benefit still shows their total.
  if (total < kMissionThresholdBytes) return calm_mission(total);

  const std::string amount = format_bytes(total);
  const MissionAction* largest = &planned.front();
  for (const auto& action : planned) {
    // With >=, a tie goes to the later action: of two actions with equal benefit, the second is
    // named in the summary.
    if (action.estimated_benefit_bytes >= largest->estimated_benefit_bytes) largest = &action;
  }
  // One Medium action, such as the cache estimate, makes the whole mission Medium.
  const bool medium = std::any_of(planned.begin(), planned.end(), [](const MissionAction& action) {
    return action.confidence == "Medium";
  });

  OrvaneMission mission = mission_base(total);
  mission.title = "I found " + amount + " that appears safe to recover.";
  // The largest action's title is lowercased to fit the sentence: "Clean temporary files" becomes
  // "clean temporary files".
  mission.summary = "Recover " + amount +
                    " safely. Most of today's recoverable storage comes from " +
                    to_lower_ascii(largest->title) + " rather than personal documents.";
  mission.explanation =
      "This mission focuses on storage that is already discarded, old installer files, or "
      "temporary files your applications can recreate. Personal documents are not included.";
  mission.confidence = medium ? "Medium" : "High";
  mission.confidence_reason =
      medium ? "The mission includes rebuildable application caches, which are usually safe but "
               "may briefly affect the next launch of an app."
             : "The mission is limited to items already in Trash or old downloaded installers, and "
               "it does not touch personal documents.";
  mission.priority = 80;
  mission.expected_benefit = "Recover " + amount + " without affecting personal files.";
  mission.estimated_duration = "Depends on the selected files";
  mission.diagnosis =
      "Recoverable storage exists in low-risk locations: Trash, old installers, or temporary app "
      "files.";
  mission.recovery_plan = "Choose the one useful cleaning action you want Orvane to handle.";
  mission.actions = std::move(planned);
  return mission;
}

uint64_t keep_largest_items(ActionEstimate& estimate) {
  // Stable, so items of equal size keep their walk order before the cut.
  std::stable_sort(estimate.items.begin(), estimate.items.end(),
                   [](const RecoveryItem& a, const RecoveryItem& b) { return a.size > b.size; });
  if (estimate.items.size() > kPreviewItemLimit) {
    // Each item past the limit adds 1 to omitted_count and its size to omitted_bytes, on top of
    // what the estimate already held: three extra items of 10, 20 and 30 bytes add 3 and 60.
    for (size_t i = kPreviewItemLimit; i < estimate.items.size(); ++i) {
      estimate.omitted_count = saturating_add(estimate.omitted_count, 1);
      estimate.omitted_bytes = saturating_add(estimate.omitted_bytes, estimate.items[i].size);
    }
    estimate.items.resize(kPreviewItemLimit);
  }
  // The returned count includes any omissions recorded before this call.
  return estimate.omitted_count;
}

MissionPreview preview_from_estimate(const ActionEstimate& listed, uint64_t omitted_count) {
  MissionPreview preview;
  preview.action_id = full_action_id(listed);
  preview.title = listed.title;
  preview.what_i_found = what_i_found(listed.action_id);
  preview.why_selected = listed.why_recommended;
  preview.confidence = listed.confidence;
  preview.risk = listed.risk;
  preview.interruption = listed.interruption;
  // The recovery total sums only the listed items, through items_total, whereas the action summary
  // and the explanation use estimate_total.
  const uint64_t total = items_total(listed.items);
  preview.estimated_recovery = format_bytes(total);
  preview.estimated_recovery_bytes = total;
  for (const auto& item : listed.items) {
    const std::string size = format_bytes(item.size);
    // Files are pushed in item order, so the indexes preview_groups records into listed.items also
    // index preview.files.
    preview.files.push_back(MissionPreviewFile{item.name, item.kind, size, item.display_path,
                                               item.reason, item.confidence, "Recover " + size,
                                               item.interruption});
  }
  preview.omitted_count = omitted_count;
  preview.groups = preview_groups(listed);
  return preview;
}

MissionExplanation explanation_from_estimate(const ActionEstimate& estimate) {
  // The initializer is positional: the values must follow the order of MissionExplanation's
  // members.
  return MissionExplanation{full_action_id(estimate),
                            estimate.title,
                            estimate.why_recommended,
                            estimate.confidence,
                            estimate.confidence_reason,
                            format_bytes(estimate_total(estimate)),
                            estimate.risk,
                            estimate.interruption};
}

}  // namespace orvane
