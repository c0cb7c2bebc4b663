#include "today/read_today_orvane.h"

#include "collectors/macos/system_snapshot.h"
#include "flow_truth/flow_adjustment.h"
#include "orvane_core/evaluate.h"
#include "orvane_core/focus_prediction.h"

namespace orvane {

Result<TodayOrvane> read_today_orvane() {
  Result<SystemSnapshot> snapshot = collect_system_snapshot();
  if (!snapshot) {
    return Failure{"Orvane could not read your local system data yet. " + snapshot.error()};
  }
  TodayOrvane report = evaluate(*snapshot);  // evaluate works on its own copy
  flow_truth::apply(*snapshot, report);
  sync_focus_contracts(report);
  return report;
}

}  // namespace orvane
