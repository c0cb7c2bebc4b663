/*
 * Prints one system snapshot as JSON with a line break; a collection failure goes to standard
 * error with status 1.
 */
#include "cli/reports.h"
#include "cli/standard_output.h"
#include "collectors/macos/system_snapshot.h"
#include "models/system_snapshot_json.h"

namespace orvane {

int run_snapshot() {
  auto snapshot = collect_system_snapshot();
  if (!snapshot) {
    write_standard_error(snapshot.error());
    return 1;
  }
  return print_and_finish(snapshot_to_json(snapshot.value()) + "\n");
}

}  // namespace orvane
