// What the mission card keeps in local storage: the 30-minute snooze and a short log of mission
// events. Storage that cannot be read counts as "not snoozed"; a log that cannot be read is left
// alone rather than overwritten.

export const SNOOZE_KEY = "orvane-mission-later-until";
export const TELEMETRY_KEY = "orvane-mission-telemetry-v1";
export const SNOOZE_MS = 1_800_000;
export const TELEMETRY_LIMIT = 50;

export function missionsSnoozed(now = Date.now()) {
  try {
    const stored = window.localStorage.getItem(SNOOZE_KEY);
    if (stored === null || !/^\s*[+-]?\d+\s*$/.test(stored)) return false;
    return Number.parseInt(stored, 10) > now;
  } catch {
    return false;
  }
}

export function snoozeMissions(now = Date.now()) {
  try {
    window.localStorage.setItem(SNOOZE_KEY, String(now + SNOOZE_MS));
  } catch {
    // Without storage the snooze cannot outlive this render; the card simply stays.
  }
}

// Appends one record and keeps only the newest fifty. Unreadable or non-list content makes the
// append a no-op, so a damaged log is never silently replaced.
export function appendMissionEvent(record) {
  try {
    const stored = window.localStorage.getItem(TELEMETRY_KEY);
    const records = stored === null ? [] : JSON.parse(stored);
    if (!Array.isArray(records)) return;
    records.push(record);
    window.localStorage.setItem(TELEMETRY_KEY, JSON.stringify(records.slice(-TELEMETRY_LIMIT)));
  } catch {
    // Telemetry is a convenience; a storage failure must never disturb the mission flow.
  }
}

export function missionEvent(missionId, actionId, event, extra = {}) {
  return {
    missionId: missionId || "unknown",
    actionId: String(actionId ?? ""),
    event,
    timestamp: new Date().toISOString(),
    ...extra,
  };
}
