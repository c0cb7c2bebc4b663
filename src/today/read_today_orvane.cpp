/*
 * Takes one system snapshot through the given tool runner, evaluates it into a Today report, lets
 * flow_truth::apply adjust that report against the same snapshot, then syncs its focus contracts.
 * The no-argument form uses the real command runner and Orvane's own process ids.
 */
#include "today/read_today_orvane.h"

#include "collectors/macos/command_runner.h"
#include "evaluation/evaluate.h"
#include "evaluation/focus_prediction.h"
#include "flow_truth/flow_adjustment.h"
#include "platform/own_processes.h"

namespace orvane {

Result<TodayOrvane> read_today_orvane(const ToolRunner& run_tool,
                                      const std::set<int>& own_processes) {
  Result<SystemSnapshot> snapshot = collect_system_snapshot(run_tool, own_processes);
  if (!snapshot) {
    // The snapshot's own message follows the lead sentence, so the caller gets a single text.
    return Failure{"Orvane could not read your local system data yet. " + snapshot.error()};
  }
  TodayOrvane report = evaluate(*snapshot);  // evaluate works on its own copy
  flow_truth::apply(*snapshot, report);
  sync_focus_contracts(report);
  return report;
}

Result<TodayOrvane> read_today_orvane() {
  return read_today_orvane(run_command, platform::orvane_process_ids());
}

}  // namespace orvane
