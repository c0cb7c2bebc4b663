#pragma once

namespace orvane {

enum class ReportForm { kText, kJson };

// One Today report on stdout; on failure the sentence on stderr and status 1.
int run_report(ReportForm form);

// One system snapshot as JSON on stdout; on failure the sentence on stderr and status 1.
int run_snapshot();

enum class HistoryForm { kText, kJson, kCsv };

// The score history of the last `hours` hours on stdout; when history is paused, its sentence on
// stderr and status 1.
int run_history(int hours, HistoryForm form);

// Plain `orvane` where no desktop can be shown: a note on stderr, the text report on stdout.
int run_without_display();

}  // namespace orvane
