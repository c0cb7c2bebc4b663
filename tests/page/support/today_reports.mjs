// Report variants and answer tables for the tests of the shell, the Today view and the Quick
// check-in view.

import { loadFixture } from "./harness.mjs";

// A recovery check as check_recovery answers it.
export function recoveryCheck(cpuPercent = 40) {
  return {
    collectedAt: "Unix 1772445000",
    cpuPercent,
    memoryUsedBytes: 8589934592,
    swapBytes: 1073741824,
    diskFreeBytes: 107374182400,
    explanation: "Processor demand is moderate.",
    suggestedAction: "Keep working.",
  };
}

// The settings as get_settings answers them on a fresh machine.
export function defaultSettings() {
  return {
    greetingName: "",
    notifyCritical: true,
    notifyLowSpace: true,
    notifyFocus: true,
    sampleMinutes: 5,
    startAtLogin: false,
  };
}

// What the native side answers for a page showing `report`, with `overrides` on top.
export function answersFor(report, overrides = {}) {
  return {
    get_today_orvane: { result: report },
    update_tray_score: { result: null },
    open_today_window: { result: null },
    get_orvane_missions: { result: { topMission: null } },
    check_recovery: { result: recoveryCheck() },
    get_history: { result: [] },
    get_settings: { result: defaultSettings() },
    ...overrides,
  };
}

// An application impact that offers care.
export function careApp(name, actionKind, extra = {}) {
  const labels = { restartApp: "Restart now", quitApp: `Quit ${name}`, restartFinder: "Restart Finder" };
  return {
    name,
    memoryDisplay: "2.0 GB",
    cpuDisplay: "30%",
    impactLabel: `${name} is shaping today's check-in.`,
    detail: "This can be normal while it is active in your current workload.",
    careLabel: `Restart ${name} when finished`,
    careDetail: `${name} is carrying noticeable work.`,
    careEstimatedImprovement: "+25 minutes",
    actionKind,
    actionTarget: name,
    actionLabel: labels[actionKind] ?? "",
    showOpportunity: true,
    protectedWork: false,
    ...extra,
  };
}

// The attention report with `apps` as its applications.
export function reportWithApps(apps, base = "today_attention") {
  const report = loadFixture(base);
  report.topApplications = apps;
  return report;
}

// Calls that follow any report and belong to no flow: missions, the menu-bar score, the chart's
// rows and the settings.
const FOLLOWERS = new Set(["get_orvane_missions", "update_tray_score", "get_history", "get_settings"]);

// Only the commands of a care flow, in call order (the followers left out).
export function flowOrder(calls) {
  return calls
    .map((call) => call.command)
    .filter((command) => !FOLLOWERS.has(command));
}
