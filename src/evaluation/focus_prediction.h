#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/domain_health.h"
#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane {

// How many minutes of focused work remain before the Mac is likely to get in the way, with the
// seven contributors that explain it. Risks, weights and pressure are 32-bit; the
// `remaining_minutes` are 8…420 and capped by the weakest domains.
FocusPrediction predict_focus(const SystemSnapshot& snapshot, const DomainScores& scores,
                              const DomainRecords& records,
                              const std::vector<ApplicationImpact>& impacts);

// "52m" below an hour, otherwise "2h 05m".
std::string flow_label(uint32_t minutes);

// green above 60 minutes, yellow 31…60, orange 15…30, red below 15.
FocusState prediction_state(uint32_t minutes);

MenuBarState menu_bar_state_for_minutes(uint32_t minutes);

// The contributor with the highest risk of at least 0.2 (the later one on a tie), if any.
std::optional<FocusContributor> primary_reducer(const std::vector<FocusContributor>& contributors);

// Brings the report's flow minutes and label, and the prediction's state, menu-bar state and
// primary reducer, in line with the prediction's remaining minutes and contributors. Run whenever
// the minutes may have changed.
void sync_focus_contracts(TodayOrvane& report);

}  // namespace orvane
