/*
 * Turns the mission records into compact JSON text, one public to_json for each record the page or
 * the question router reads. Each public call builds its own JsonWriter, writes one record and
 * takes the text, so calls share no state. The private write overloads cover the records that also
 * appear nested: a mission writes its actions through the action overload, and a preview writes
 * its files and groups. Keys come out in the order of the calls, which follows the field order of
 * each record, and every key is written whatever its value.
 */
#include "mission_engine/mission_json.h"

#include "util/json_writer.h"

namespace orvane {
namespace {

// An action becomes one object of twelve keys, in the same order as the fields of MissionAction.
// Both the display text and the byte count of the benefit are written, so the page never has to
// parse sizes.
void write(JsonWriter& json, const MissionAction& action) {
  json.begin_object();
  json.key("id").value(action.id);
  json.key("title").value(action.title);
  json.key("description").value(action.description);
  json.key("confidence").value(action.confidence);
  json.key("confidenceReason").value(action.confidence_reason);
  json.key("whyRecommended").value(action.why_recommended);
  json.key("estimatedBenefit").value(action.estimated_benefit);
  json.key("estimatedBenefitBytes").value(action.estimated_benefit_bytes);
  json.key("interruption").value(action.interruption);
  json.key("risk").value(action.risk);
  json.key("previewItemCount").value(action.preview_item_count);
  json.key("status").value(action.status);
  json.end_object();
}

// A mission writes its scalar fields first and its actions last, so the nested array closes just
// before the mission's own object does.
void write(JsonWriter& json, const OrvaneMission& mission) {
  json.begin_object();
  json.key("id").value(mission.id);
  json.key("category").value(mission.category);
  json.key("missionTitle").value(mission.mission_title);
  json.key("title").value(mission.title);
  json.key("summary").value(mission.summary);
  json.key("explanation").value(mission.explanation);
  json.key("confidence").value(mission.confidence);
  json.key("confidenceReason").value(mission.confidence_reason);
  json.key("status").value(mission.status);
  json.key("priority").value(mission.priority);
  json.key("estimatedBenefit").value(mission.estimated_benefit);
  json.key("estimatedBenefitBytes").value(mission.estimated_benefit_bytes);
  json.key("expectedBenefit").value(mission.expected_benefit);
  json.key("expectedInterruption").value(mission.expected_interruption);
  json.key("estimatedDuration").value(mission.estimated_duration);
  json.key("diagnosis").value(mission.diagnosis);
  json.key("recoveryPlan").value(mission.recovery_plan);
  // The actions array is opened and closed even when the mission has no actions, so "actions" is
  // always present and is then [].
  json.key("actions").begin_array();
  for (const auto& action : mission.actions) write(json, action);
  json.end_array();
  json.end_object();
}

// A preview file is written as plain text fields only; its size is the display text, and no byte
// count is kept for a file.
void write(JsonWriter& json, const MissionPreviewFile& file) {
  json.begin_object();
  json.key("name").value(file.name);
  json.key("itemKind").value(file.item_kind);
  json.key("size").value(file.size);
  json.key("path").value(file.path);
  json.key("reason").value(file.reason);
  json.key("confidence").value(file.confidence);
  json.key("expectedBenefit").value(file.expected_benefit);
  json.key("interruption").value(file.interruption);
  json.end_object();
}

// A group writes both its size text and its byte count, then the positions of its files inside the
// preview's files array.
void write(JsonWriter& json, const MissionPreviewGroup& group) {
  json.begin_object();
  json.key("name").value(group.name);
  json.key("path").value(group.path);
  json.key("summary").value(group.summary);
  json.key("itemCount").value(group.item_count);
  json.key("size").value(group.size);
  json.key("sizeBytes").value(group.size_bytes);
  json.key("fileIndexes").begin_array();
  // Each index is widened to 64 bits before it is written; it still counts from 0 into "files" as
  // written by the preview, in list order.
  for (const uint32_t index : group.file_indexes) json.value(static_cast<uint64_t>(index));
  json.end_array();
  json.end_object();
}

}  // namespace

// Used when one mission is sent alone; it produces the same object that appears nested inside a
// snapshot.
std::string to_json(const OrvaneMission& mission) {
  JsonWriter json;
  write(json, mission);
  return json.take();
}

// The list is written as a bare JSON array in its given order; an empty vector gives [].
std::string to_json(const std::vector<MissionAction>& actions) {
  JsonWriter json;
  json.begin_array();
  for (const auto& action : actions) write(json, action);
  json.end_array();
  return json.take();
}

// "omittedCount" sits between "files" and "groups", and "groups" follows "files" so that its
// "fileIndexes" refer to the array just written above it.
std::string to_json(const MissionPreview& preview) {
  JsonWriter json;
  json.begin_object();
  json.key("actionId").value(preview.action_id);
  json.key("title").value(preview.title);
  json.key("whatIFound").value(preview.what_i_found);
  json.key("whySelected").value(preview.why_selected);
  json.key("confidence").value(preview.confidence);
  json.key("risk").value(preview.risk);
  json.key("interruption").value(preview.interruption);
  json.key("estimatedRecovery").value(preview.estimated_recovery);
  json.key("estimatedRecoveryBytes").value(preview.estimated_recovery_bytes);
  json.key("files").begin_array();
  for (const auto& file : preview.files) write(json, file);
  json.end_array();
  json.key("omittedCount").value(preview.omitted_count);
  json.key("groups").begin_array();
  for (const auto& group : preview.groups) write(json, group);
  json.end_array();
  json.end_object();
  return json.take();
}

// Flat object: an explanation holds only text fields, so nothing nests.
std::string to_json(const MissionExplanation& explanation) {
  JsonWriter json;
  json.begin_object();
  json.key("actionId").value(explanation.action_id);
  json.key("title").value(explanation.title);
  json.key("reason").value(explanation.reason);
  json.key("confidence").value(explanation.confidence);
  json.key("confidenceReason").value(explanation.confidence_reason);
  json.key("expectedBenefit").value(explanation.expected_benefit);
  json.key("risk").value(explanation.risk);
  json.key("interruption").value(explanation.interruption);
  json.end_object();
  return json.take();
}

// The four flags (success, completed, skipped, failed) are written independently and nothing here
// checks them against each other; each storage figure appears twice, as display text and as bytes.
std::string to_json(const MissionResult& result) {
  JsonWriter json;
  json.begin_object();
  json.key("actionId").value(result.action_id);
  json.key("title").value(result.title);
  json.key("success").value(result.success);
  json.key("completed").value(result.completed);
  json.key("skipped").value(result.skipped);
  json.key("failed").value(result.failed);
  json.key("storageBefore").value(result.storage_before);
  json.key("storageBeforeBytes").value(result.storage_before_bytes);
  json.key("storageAfter").value(result.storage_after);
  json.key("storageAfterBytes").value(result.storage_after_bytes);
  json.key("recovered").value(result.recovered);
  json.key("recoveredBytes").value(result.recovered_bytes);
  json.key("recoveredSpace").value(result.recovered_space);
  json.key("recoveredSpaceBytes").value(result.recovered_space_bytes);
  json.key("currentFreeSpace").value(result.current_free_space);
  json.key("currentFreeSpaceBytes").value(result.current_free_space_bytes);
  json.key("storageHealth").value(result.storage_health);
  json.key("duration").value(result.duration);
  json.key("durationSeconds").value(result.duration_seconds);
  json.key("actionsCompleted").value(result.actions_completed);
  json.key("skippedItems").value(result.skipped_items);
  json.key("verified").value(result.verified);
  json.key("verification").value(result.verification);
  json.key("errors").begin_array();
  // Each error line is written as a JSON string, in the order the vector holds them.
  for (const auto& error : result.errors) json.value(error);
  json.end_array();
  json.end_object();
  return json.take();
}

// The key for the top mission is written before the branch, so the object always has "topMission",
// either as a mission object or as null.
std::string to_json(const MissionRegistrySnapshot& snapshot) {
  JsonWriter json;
  json.begin_object();
  json.key("topMission");
  if (snapshot.top_mission) {
    write(json, *snapshot.top_mission);
  } else {
    // A snapshot with no missions gives {"topMission":null,"otherOpportunities":[]}.
    json.null();
  }
  json.key("otherOpportunities").begin_array();
  for (const auto& mission : snapshot.other_opportunities) write(json, mission);
  json.end_array();
  json.end_object();
  return json.take();
}

// "missionId" is passed to the writer as an optional, since a route to Today names no mission.
std::string to_json(const AskOrvaneRoute& route) {
  JsonWriter json;
  json.begin_object();
  json.key("route").value(route.route);
  json.key("category").value(route.category);
  json.key("missionId").value(route.mission_id);
  json.key("reason").value(route.reason);
  json.end_object();
  return json.take();
}

}  // namespace orvane
