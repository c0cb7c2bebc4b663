// Care actions started from the Today view: asking the system to restart or quit an application or a
// browser (measured by a recovery check before and after), Later, Ignore, and the two handlers
// for controls that no view draws at present.

import { careHeldBack, longWork } from "./long_work.js";
import { words } from "./platform.js";
import { reloadStorageCare } from "./missions.js";
import { runRecoveryCheck } from "./recovery_check.js";
import { applicationKey, ignoreToday, remindLater } from "./care_state.js";
import {
  confirmAction,
  failureText,
  invoke,
  pageState,
  renderCurrentView,
  requestRefresh,
  setCareMessage,
} from "./shared.js";

const rerender = () => renderCurrentView();

// The browser's name from its domain record: the part of `value` before a colon; else the start
// of `headline` before " looks", " is", " may" or " needs"; else "Browser".
export function browserName(health) {
  const value = String(health?.value ?? "");
  const colon = value.indexOf(":");
  if (colon >= 0) {
    const before = value.slice(0, colon).trim();
    if (before !== "" && before !== value) return before;
  }
  const headline = String(health?.headline ?? "");
  for (let end = 1; end < headline.length; end += 1) {
    const rest = headline.slice(end);
    if ([" looks", " is", " may", " needs"].some((word) => rest.startsWith(word))) {
      return headline.slice(0, end);
    }
  }
  return "Browser";
}

function resultText(result) {
  return typeof result === "string" ? result : JSON.stringify(result ?? "");
}

// Confirmed action → measure → act → measure → visible refresh. A failed action stops after it.
async function carryOut(actionKind, target, question) {
  if (careHeldBack() !== "") return;
  if (!(await confirmAction(question))) return;
  if (careHeldBack() !== "") return;
  longWork.careFlow = true;
  try {
    pageState.selectedApplication = null;
    setCareMessage(`Working on ${target}...`);
    rerender();
    await runRecoveryCheck(rerender);
    try {
      setCareMessage(resultText(await invoke("perform_care_action", { actionKind, target })));
    } catch (failure) {
      setCareMessage(failureText(failure));
      return;
    }
    rerender();
    await runRecoveryCheck(rerender);
  } finally {
    longWork.careFlow = false;
    rerender();
  }
  // An application that quit or restarted may have tidied its own storage.
  await reloadStorageCare(rerender);
  await requestRefresh({ keepExisting: true, quiet: false });
}

export function runCareAction(app) {
  if (!app || app.actionKind === "none") return Promise.resolve();
  const target = app.actionTarget || app.name;
  const verb = String(app.actionLabel ?? "").toLowerCase();
  return carryOut(
    app.actionKind,
    target,
    `Orvane will ask ${words.system} to ${verb} for ${target}. Save unfinished work first; unsaved entries can be lost. Continue?`,
  );
}

export function runBrowserAction(action, target) {
  const actionKind = action === "quitApp" ? "quitApp" : "restartApp";
  const verb = actionKind === "quitApp" ? "quit" : "restart";
  return carryOut(
    actionKind,
    target,
    `Orvane will ask ${words.system} to ${verb} ${target}. Save unfinished work first; unsaved entries can be lost. Continue?`,
  );
}

export function remindApplication(app) {
  remindLater(applicationKey(app));
  setCareMessage(`${app.name} will reappear in 30 minutes.`);
  pageState.selectedApplication = null;
  rerender();
}

export function ignoreApplication(app) {
  ignoreToday(applicationKey(app));
  setCareMessage(`${app.name} hidden for today.`);
  pageState.selectedApplication = null;
  rerender();
}

export function openApplicationDetail(key) {
  pageState.selectedApplication = key;
  rerender();
}

export async function openStorageSettings() {
  setCareMessage("Opening Storage Settings...");
  rerender();
  await runRecoveryCheck(rerender);
  try {
    setCareMessage(resultText(await invoke("perform_care_action", { actionKind: "openStorageSettings", target: "" })));
  } catch (failure) {
    setCareMessage(failureText(failure));
  }
  rerender();
}
