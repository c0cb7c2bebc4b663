/*
 * Serializes a RecoveryCheck as one flat JSON object with camelCase keys, one per field in the
 * struct's declaration order, through JsonWriter's chained key and value calls.
 */
#include "recovery_check/recovery_check_json.h"

#include "util/json_writer.h"

namespace orvane {

std::string to_json(const RecoveryCheck& check) {
  JsonWriter json;
  // Each field needs its key written here explicitly, so a field added to RecoveryCheck stays off
  // the page until a pair is added.
  json.begin_object()
      .key("collectedAt")
      .value(check.collected_at)
      .key("samples")
      .value(check.samples)
      .key("cpuPercent")
      .value(check.cpu_percent)
      .key("memoryUsedBytes")
      .value(check.memory_used_bytes)
      .key("swapBytes")
      .value(check.swap_bytes)
      .key("swapChangeBytes")
      .value(check.swap_change_bytes)
      .key("diskFreeBytes")
      .value(check.disk_free_bytes)
      .key("contributor")
      .value(check.contributor)
      .key("explanation")
      .value(check.explanation)
      .key("suggestedAction")
      .value(check.suggested_action)
      .end_object();
  return json.take();
}

}  // namespace orvane
