// Figures the native side owns and the page repeats: its answers do not carry them, so the page
// names each one here, once (the native side's own are in src/preferences/settings.cpp,
// src/history/history.h and src/history/history_limits.h).

// The background check's intervals the settings accept, in minutes; 0 turns it off.
export const SAMPLE_MINUTES = Object.freeze([0, 5, 15, 60]);

// Below this battery charge the background check is skipped.
export const BATTERY_FLOOR_PERCENT = 20;

// The longest stretch of history the native side answers for: 30 days.
export const MAX_HISTORY_HOURS = 720;
