// Which applications the page may offer care for, and the user's Later / Ignore choices, kept in
// local storage under "orvane-care-state-v1" as { applicationKey: { remindUntil } | { ignoredOn } }.

import { words } from "./platform.js";

const CARE_STATE_KEY = "orvane-care-state-v1";
const REMIND_DELAY_MS = 30 * 60 * 1000;

// "{actionKind}:{target}", with the name standing in for an empty target.
export function applicationKey(app) {
  const target = app?.actionTarget ? app.actionTarget : (app?.name ?? "");
  return `${app?.actionKind ?? ""}:${target}`;
}

// The calendar date in UTC, YYYY-MM-DD: the day an Ignore lasts for.
export function utcDate(nowMs = Date.now()) {
  return new Date(nowMs).toISOString().slice(0, 10);
}

// A missing, unreadable or non-object value reads as no choices at all.
export function readCareState() {
  try {
    const parsed = JSON.parse(window.localStorage.getItem(CARE_STATE_KEY) ?? "{}");
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writeCareEntry(key, entry) {
  const state = readCareState();
  state[key] = entry;
  try {
    window.localStorage.setItem(CARE_STATE_KEY, JSON.stringify(state));
  } catch {
    // Storage that cannot be written leaves the suggestion visible; nothing else depends on it.
  }
}

export function remindLater(key, nowMs = Date.now()) {
  writeCareEntry(key, { remindUntil: nowMs + REMIND_DELAY_MS });
}

export function ignoreToday(key, nowMs = Date.now()) {
  writeCareEntry(key, { ignoredOn: utcDate(nowMs) });
}

function isHidden(entry, nowMs) {
  if (!entry || typeof entry !== "object") return false;
  if (entry.ignoredOn === utcDate(nowMs)) return true;
  return typeof entry.remindUntil === "number" && entry.remindUntil > nowMs;
}

// Applications of the report that may be offered care now, in report order, at most three.
export function careSuggestions(report, nowMs = Date.now()) {
  const state = readCareState();
  const apps = Array.isArray(report?.topApplications) ? report.topApplications : [];
  return apps
    .filter((app) => app && app.showOpportunity === true && app.actionKind !== "none")
    .filter((app) => !isHidden(state[applicationKey(app)], nowMs))
    .slice(0, 3);
}

// The one suggestion both views offer, or null.
export function careSuggestion(report, nowMs = Date.now()) {
  return careSuggestions(report, nowMs)[0] ?? null;
}

// A domain is fine when its label is "ok" or "healthy" in any case.
export function domainNeedsCare(domain) {
  const label = String(domain?.label ?? "").toLowerCase();
  return label !== "ok" && label !== "healthy";
}

// The application of `report` whose key is `key`, or null.
export function findApplication(report, key) {
  if (key === null || key === undefined) return null;
  const apps = Array.isArray(report?.topApplications) ? report.topApplications : [];
  return apps.find((app) => applicationKey(app) === key) ?? null;
}

// The text of a care action or suggestion by kind: "Restart {name}" and so on.
export function careActionText(app) {
  switch (app.actionKind) {
    case "restartApp":
      return `Restart ${app.name}`;
    case "quitApp":
      return `Quit ${app.name}`;
    case "restartFinder":
      return `Restart ${words.fileManager}`;
    default:
      return app.actionLabel || app.careLabel || "";
  }
}
