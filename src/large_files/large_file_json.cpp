/*
 * Writes a scan as one compact JSON object: a "files" array with one object per file, followed by
 * the scan's partial flag and its skipped and scanned counts. Fingerprints are never written.
 */
#include "large_files/large_file_json.h"

#include "storage_common/display_path.h"
#include "util/json_writer.h"
#include "util/utf8.h"

namespace orvane {

std::string to_json(const Scan& scan) {
  JsonWriter json;
  json.begin_object().key("files").begin_array();
  for (const LargeFile& file : scan.files) {
    json.begin_object()
        .key("id")
        .value(file.id)
        .key("name")
        .value(decode_utf8_lossy(file.name))
        .key("path")
        .value(decode_utf8_lossy(file.path))
        .key("displayPath")
        .value(display_path(file.path))
        .key("bytes")
        .value(file.bytes)
        .key("modified")
        .value(file.modified)
        .key("category")
        .value(file.category)
        .key("owner")
        .value(file.owner)
        .key("canTrash")
        .value(file.can_trash)
        .key("guidance")
        .value(file.guidance)
        .end_object();
  }
  // The array is closed before the summary keys, which belong to the outer object.
  json.end_array();
  json.key("partial").value(scan.partial);
  json.key("skipped").value(scan.skipped);
  json.key("scanned").value(scan.scanned);
  json.end_object();
  return json.take();
}

}  // namespace orvane
