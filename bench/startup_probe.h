#pragma once

// Shared by the two start-up probes: time since the launcher's mark and memory of the process tree.

#include <cstdint>

namespace orvane::bench {

// Milliseconds since the CLOCK_MONOTONIC time (ns) in ORVANE_BENCH_T0, set by the launcher just
// before it starts the process; -1 without it.
double ms_since_launch();

// Proportional set size of this process and all its descendants, in KiB.
uint64_t process_tree_pss_kib();

// Prints "load_ms=... pss_kib=..." on stdout.
void print_measurement(double load_ms, uint64_t pss_kib);

}  // namespace orvane::bench
