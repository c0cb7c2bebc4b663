// The Missions view: the day's top storage-care mission inside the Today view's recovery-plan
// panel. Owns the mission state (top mission, loading, error, open detail panel, per-action
// status overrides); the Today view only calls the exports below.
import {
  confirmAction,
  escapeHtml,
  failureText,
  invoke,
  isObject,
  pageState,
  requestRefresh,
  setCareMessage,
} from "./shared.js";
import {
  actionLabel,
  actionStatus,
  actionTitle,
  actionWhatItIs,
  missionStatus,
  runButtonLabel,
  safetyOf,
} from "./mission_texts.js";
import { missionTileHtml, previewPanelHtml, resultPanelHtml } from "./mission_panels.js";
import { heldBackAttributes, longWork, missionRunHeldBack } from "./long_work.js";
import { REMOVE_ICON } from "./icons.js";
import { words } from "./platform.js";
import { appendMissionEvent, missionEvent, missionsSnoozed, snoozeMissions } from "./mission_persistence.js";

// A null top mission means no provider offers one; asking again on every render would walk the
// disk continuously. Such an answer holds for a little under the 60-second refresh period, so the
// periodic refresh asks again about once a minute.
const NULL_ANSWER_HOLD_MS = 50_000;
// A mission on the page is asked for again by the quiet refresh once it is this old, so space that
// appeared since (a full Trash) shows without a restart.
const MISSION_STALE_MS = 5 * 60_000;

const UNREADABLE_MISSIONS = "Orvane received a mission answer it could not read.";
const UNREADABLE_PREVIEW = "Orvane received a preview it could not read. Nothing was removed.";
const UNREADABLE_RESULT = "Orvane received a result it could not read. Check the storage again before another run.";

const missionState = {
  topMission: null,
  loadedAt: 0,
  loading: false,
  loadFailed: false,
  errorText: "",
  // { kind: "preview" | "result", actionId, value, request } or null; `request` is the number of
  // the request whose answer opened it
  detail: null,
  // action id -> "Running" | "Completed" | "Skipped" | "Ready" | "Deferred"; outlives reloads
  overrides: new Map(),
  // { actionId, value } of the last explanation asked for from the open preview
  explanation: null,
  nullAnswerAt: null,
  // a reload after a storage change is asking (the mission on the page stays meanwhile)
  reloading: false,
};

// A storage change was seen while a load was under way: ask again once it ends.
let reloadAgain = false;

// Every planned storage action with its estimate, asked for whenever the loaded mission is calm
// (an offered mission already lists them all). Runs started from them keep their own statuses,
// so an option never shows "Done" for space that came back since.
const optionState = {
  actions: [],
  // action id -> "Running" while a run started from the options is in flight
  overrides: new Map(),
};

// Requests are numbered in the order they were made. Per action the latest preview or run is
// kept while it is outstanding: its controls are disabled, and an answer to any older request of
// that action is dropped, so the confirmation lists exactly the preview the run will use.
let requestCount = 0;
const outstanding = new Map();

function beginRequest(actionId, kind) {
  requestCount += 1;
  outstanding.set(actionId, { number: requestCount, kind });
  return requestCount;
}

function isLatest(actionId, number) {
  return outstanding.get(actionId)?.number === number;
}

function endRequest(actionId, number) {
  if (isLatest(actionId, number)) outstanding.delete(actionId);
}

function actionBusy(actionId) {
  return outstanding.has(actionId);
}

// A panel opened by a later answer (a finished run's result) is never replaced by an earlier one.
function mayOpenDetail(number) {
  return missionState.detail === null || missionState.detail.request <= number;
}

function missionProblem(snapshot) {
  if (!isObject(snapshot)) return UNREADABLE_MISSIONS;
  const mission = snapshot.topMission ?? null;
  if (mission === null) return "";
  if (!isObject(mission)) return UNREADABLE_MISSIONS;
  const actions = mission.actions ?? [];
  if (!Array.isArray(actions) || !actions.every(isObject)) return UNREADABLE_MISSIONS;
  return "";
}

function previewProblem(preview) {
  if (!isObject(preview)) return UNREADABLE_PREVIEW;
  const files = preview.files ?? [];
  if (!Array.isArray(files) || !files.every(isObject)) return UNREADABLE_PREVIEW;
  return "";
}

function missionActions() {
  const actions = missionState.topMission?.actions;
  return Array.isArray(actions) ? actions : [];
}

function findAction(actionId) {
  return missionActions().find((action) => String(action.id) === actionId) ?? null;
}

function findOption(actionId) {
  return optionState.actions.find((action) => String(action.id) === actionId) ?? null;
}

// A calm mission (loaded, without actions) is where the options are offered.
function missionIsCalm() {
  return Boolean(missionState.topMission) && missionActions().length === 0;
}

// An open preview of an option stays beside the option, in the options card.
function detailInOptions() {
  const detail = missionState.detail;
  return detail !== null && detail.kind === "preview" && findAction(detail.actionId) === null && findOption(detail.actionId) !== null;
}

// The statuses a run of `actionId` writes: the mission's, or the options' own.
function overridesFor(actionId) {
  return findAction(actionId) === null && findOption(actionId) !== null ? optionState.overrides : missionState.overrides;
}

function kickerHtml(text) {
  return `<p class="kicker"><span class="kicker-star" aria-hidden="true">★</span> ${escapeHtml(text)}</p>`;
}

function careMessageHtml() {
  const message = pageState.careMessage;
  return message ? `<p class="care-message" role="status">${escapeHtml(message)}</p>` : "";
}

function loadingPanelHtml() {
  return (
    `<section class="care-panel attention-panel storage-recovery-panel" aria-label="Recovery plan">` +
    kickerHtml("Recovery plan") +
    `<h2>Checking today's best mission.</h2>` +
    careMessageHtml() +
    `<p>${escapeHtml(`Orvane is checking the registered missions and ranking the safest useful option. Nothing changes on your ${words.computer}.`)}</p>` +
    `</section>`
  );
}

function errorPanelHtml() {
  return (
    `<section class="care-panel attention-panel storage-recovery-panel" aria-label="Recovery plan">` +
    kickerHtml("Recovery plan") +
    `<h2>Today's mission could not be checked yet.</h2>` +
    careMessageHtml() +
    `<p class="mission-error-text">${escapeHtml(missionState.errorText)}</p>` +
    `<button type="button" class="button primary-button" data-mission-retry>Try again</button>` +
    `</section>`
  );
}

function previewIsOpenFor(actionId) {
  const detail = missionState.detail;
  return detail !== null && detail.kind === "preview" && detail.actionId === actionId;
}

function explanationFor(actionId) {
  return missionState.explanation?.actionId === actionId ? missionState.explanation.value : null;
}

const WAIT_PREVIEW = "Wait until Orvane has checked what this action would clean.";

function actionRowHtml(action) {
  const id = String(action.id ?? "");
  const status = actionStatus(action, missionState.overrides);
  const title = actionTitle(action);
  const safety = safetyOf(action.confidence);
  const previewOpen = previewIsOpenFor(id);
  const expanded = missionState.detail !== null && missionState.detail.actionId === id;
  const running = status === "Running";
  const ownRequest = outstanding.get(id);
  const waiting = ownRequest !== undefined && ownRequest.kind === "preview" ? WAIT_PREVIEW : "";
  const runHeld = running || status === "Completed" ? "" : waiting || (ownRequest ? "" : missionRunHeldBack());
  const runDisabled = running || status === "Completed" || ownRequest !== undefined;
  const toggleWord = previewOpen ? "Hide details" : "Show details";
  return (
    `<li class="storage-action-row${expanded ? " is-expanded" : ""}" data-mission-card="${escapeHtml(id)}">` +
    `<div class="storage-action-summary">` +
    `<span class="timeline-dot" data-status="${escapeHtml(status.toLowerCase())}" aria-hidden="true"></span>` +
    `<div class="storage-action-main">` +
    `<span class="storage-action-label">${escapeHtml(actionLabel(action))}</span>` +
    `<strong class="storage-action-title">${escapeHtml(title)}</strong>` +
    `<span class="storage-action-benefit">Recover ${escapeHtml(action.estimatedBenefit)}</span>` +
    `<p class="safety-line ${safety.className}"><span class="safety-dot" aria-hidden="true"></span>` +
    `<strong>${escapeHtml(safety.word)}</strong> ${escapeHtml(safety.sentence)}</p>` +
    `<p class="storage-action-what">${escapeHtml(actionWhatItIs(action))}</p>` +
    (running ? `<progress class="mission-progress" aria-label="Cleaning"></progress>` : "") +
    `</div>` +
    `<div class="storage-action-controls">` +
    `<button type="button" class="button danger-button" data-mission-run="${escapeHtml(id)}"` +
    `${heldBackAttributes(runHeld, runDisabled, escapeHtml)}>` +
    `${REMOVE_ICON}${escapeHtml(runButtonLabel(action, status))}</button>` +
    `<button type="button" class="button disclosure-button" data-mission-toggle-details="${escapeHtml(id)}"` +
    ` aria-expanded="${previewOpen ? "true" : "false"}" aria-label="${escapeHtml(`${toggleWord} for ${title}`)}"` +
    `${heldBackAttributes(waiting, ownRequest !== undefined, escapeHtml)}>` +
    `${previewOpen ? "Hide details" : "Details"}</button>` +
    `</div></div>` +
    (previewOpen ? previewPanelHtml(missionState.detail.value, action, explanationFor(id)) : "") +
    `</li>`
  );
}

function openDetailHtml() {
  const detail = missionState.detail;
  if (detail === null) return "";
  if (detail.kind === "result") return resultPanelHtml(detail.value);
  // A preview whose action left the mission (and the options) has no row to sit in.
  if (findAction(detail.actionId) === null && findOption(detail.actionId) === null) {
    return previewPanelHtml(detail.value, null, explanationFor(detail.actionId));
  }
  return "";
}

function optionRowHtml(action) {
  const id = String(action.id ?? "");
  const status = actionStatus(action, optionState.overrides);
  const title = actionTitle(action);
  const previewOpen = previewIsOpenFor(id);
  const running = status === "Running";
  const ownRequest = outstanding.get(id);
  const waiting = ownRequest !== undefined && ownRequest.kind === "preview" ? WAIT_PREVIEW : "";
  const runHeld = running ? "" : waiting || (ownRequest ? "" : missionRunHeldBack());
  const toggleWord = previewOpen ? "Hide details" : "Show details";
  return (
    `<li class="storage-option-row${previewOpen ? " is-expanded" : ""}" data-storage-option="${escapeHtml(id)}">` +
    `<div class="storage-option-summary">` +
    `<p class="storage-option-text"><strong class="storage-option-title">${escapeHtml(title)}</strong>` +
    `<span aria-hidden="true"> \u00b7 </span><span class="storage-option-benefit">${escapeHtml(action.estimatedBenefit)}</span></p>` +
    (running ? `<progress class="mission-progress" aria-label="Cleaning"></progress>` : "") +
    `<div class="storage-option-controls">` +
    `<button type="button" class="button danger-button" data-mission-run="${escapeHtml(id)}"` +
    ` aria-label="${escapeHtml(`${runButtonLabel(action, status)}: ${title}`)}"` +
    `${heldBackAttributes(runHeld, running || ownRequest !== undefined, escapeHtml)}>` +
    `${REMOVE_ICON}${escapeHtml(runButtonLabel(action, status))}</button>` +
    `<button type="button" class="button disclosure-button" data-mission-toggle-details="${escapeHtml(id)}"` +
    ` aria-expanded="${previewOpen ? "true" : "false"}" aria-label="${escapeHtml(`${toggleWord} for ${title}`)}"` +
    `${heldBackAttributes(waiting, ownRequest !== undefined, escapeHtml)}>` +
    `${previewOpen ? "Hide details" : "Details"}</button>` +
    `</div></div>` +
    (previewOpen ? previewPanelHtml(missionState.detail.value, action, explanationFor(id)) : "") +
    `</li>`
  );
}

// "You can still:" and every option with its estimate, each with the mission's preview → confirm
// → run flow; nothing when there are none.
function optionsListHtml() {
  if (optionState.actions.length === 0) return "";
  return (
    `<div class="storage-options">` +
    `<p class="storage-options-lead" id="storage-options-lead">You can still:</p>` +
    `<ul class="storage-option-list" aria-labelledby="storage-options-lead">${optionState.actions.map(optionRowHtml).join("")}</ul>` +
    `</div>`
  );
}

function missionCardHtml(mission) {
  const actions = missionActions();
  if (actions.length === 0) {
    return (
      `<section class="care-panel calm-panel storage-recovery-panel" aria-label="${escapeHtml(mission.missionTitle)}">` +
      kickerHtml(mission.missionTitle) +
      `<h2>${escapeHtml(`${mission.category} mission complete`)}</h2>` +
      careMessageHtml() +
      `<p>${escapeHtml(mission.explanation)}</p>` +
      openDetailHtml() +
      optionsListHtml() +
      `</section>`
    );
  }
  return (
    `<section class="care-panel attention-panel storage-recovery-panel" aria-label="${escapeHtml(mission.missionTitle)}">` +
    kickerHtml(mission.missionTitle) +
    `<h2>${escapeHtml(mission.title)}</h2>` +
    `<p class="mission-summary">${escapeHtml(mission.summary)}</p>` +
    careMessageHtml() +
    `<div class="mission-tiles">` +
    missionTileHtml("Status", missionStatus(mission, missionState.overrides)) +
    missionTileHtml("Safety", safetyOf(mission.confidence).word) +
    missionTileHtml("Estimated time", mission.estimatedDuration) +
    missionTileHtml("You'll recover", mission.expectedBenefit) +
    missionTileHtml("What you'll notice", mission.expectedInterruption) +
    `</div>` +
    `<p class="mission-note">${escapeHtml(mission.confidenceReason)}</p>` +
    `<ol class="mission-actions" aria-label="Mission actions">${actions.map(actionRowHtml).join("")}</ol>` +
    openDetailHtml() +
    `</section>`
  );
}

// Whether the mission card takes the recovery-plan slot: with actions, or with a detail panel open
// (a preview of an option stays in the options card instead).
function missionCardInSlot() {
  if (!missionState.topMission) return false;
  return missionActions().length > 0 || (missionState.detail !== null && !detailInOptions());
}

export function missionPanelHtml() {
  if (missionsSnoozed()) return "";
  const mission = missionState.topMission;
  if (missionCardInSlot()) return missionCardHtml(mission);
  if (missionState.loading) return loadingPanelHtml();
  if (missionState.loadFailed) return errorPanelHtml();
  return "";
}

// The calm storage card: a calm mission's options, below the recovery plan, while the mission card
// does not take the slot (it lists them itself then).
export function storageOptionsPanelHtml() {
  if (missionsSnoozed() || !missionIsCalm() || missionCardInSlot() || optionState.actions.length === 0) return "";
  const mission = missionState.topMission;
  return (
    `<section class="care-panel calm-panel storage-recovery-panel storage-options-panel" aria-label="${escapeHtml(`${mission.missionTitle} options`)}">` +
    kickerHtml(mission.missionTitle) +
    `<h2>${escapeHtml(mission.title)}</h2>` +
    `<p>${escapeHtml(mission.summary)}</p>` +
    optionsListHtml() +
    `</section>`
  );
}

function takeMission(snapshot) {
  missionState.topMission = snapshot.topMission ?? null;
  missionState.loadedAt = Date.now();
  missionState.nullAnswerAt = missionState.topMission ? null : Date.now();
}

function optionsProblem(options) {
  return Array.isArray(options) && options.every(isObject) ? "" : UNREADABLE_MISSIONS;
}

// Asks for the options of the mission just taken: only a calm mission has any beyond its own
// actions. They are an addition to the mission, so a failure only leaves them out.
async function loadStorageOptions() {
  if (!missionIsCalm()) {
    optionState.actions = [];
    return;
  }
  try {
    const options = await invoke("get_storage_options", {});
    optionState.actions = optionsProblem(options) === "" ? options : [];
  } catch {
    optionState.actions = [];
  }
}

async function loadTopMission(rerender, forced) {
  if (missionState.loading || missionState.reloading || (!forced && missionState.topMission) || missionsSnoozed()) return;
  missionState.loading = true;
  missionState.loadFailed = false;
  missionState.errorText = "";
  rerender();
  try {
    const snapshot = await invoke("get_orvane_missions", {});
    const problem = missionProblem(snapshot);
    if (problem) throw problem;
    takeMission(snapshot);
    missionState.detail = null;
    await loadStorageOptions();
  } catch (error) {
    missionState.topMission = null;
    missionState.loadFailed = true;
    missionState.errorText = failureText(error);
  }
  missionState.loading = false;
  if (pageState.view === "today") rerender();
  if (reloadAgain) void reloadStorageCare(rerender);
}

export function loadTopMissionIfNeeded(rerender) {
  if (pageState.view !== "today" || missionsSnoozed()) return;
  if (missionState.topMission || missionState.loading || missionState.loadFailed) return;
  const heldSince = missionState.nullAnswerAt;
  if (heldSince !== null && Date.now() - heldSince < NULL_ANSWER_HOLD_MS) return;
  void loadTopMission(rerender, false);
}

// The quiet refresh's reload: a mission on the page older than five minutes is asked for again,
// unless an action is running or waiting, a preview or result is open, or a confirmation shows.
// The answer replaces the mission without closing anything the user opened; a failure keeps the
// mission on the page.
export async function refreshStaleMission(rerender) {
  if (pageState.view !== "today" || missionsSnoozed()) return;
  if (!missionState.topMission || missionState.loading || missionState.reloading) return;
  if (Date.now() - missionState.loadedAt <= MISSION_STALE_MS) return;
  if (outstanding.size > 0 || longWork.missionRuns > 0) return;
  if (missionState.detail !== null || pageState.confirmationOpen) return;
  missionState.loading = true;
  let snapshot;
  try {
    snapshot = await invoke("get_orvane_missions", {});
  } catch {
    snapshot = null;
  } finally {
    missionState.loading = false;
  }
  // A run that started meanwhile reloads the mission itself when it ends.
  if (missionProblem(snapshot) === "" && longWork.missionRuns === 0) {
    takeMission(snapshot);
    await loadStorageOptions();
  }
  if (pageState.view === "today") rerender();
  if (reloadAgain) void reloadStorageCare(rerender);
}

// After anything that moved storage (a move to the Trash, a care action): the mission and its
// options are asked for again at once, keeping whatever the user has open. A run in flight
// reloads them itself when it ends; a load or reload already under way is followed by one more,
// since it may have walked before the change.
export async function reloadStorageCare(rerender) {
  if (missionsSnoozed() || longWork.missionRuns > 0) return;
  if (missionState.loading || missionState.reloading) {
    reloadAgain = true;
    return;
  }
  missionState.reloading = true;
  do {
    reloadAgain = false;
    let snapshot;
    try {
      snapshot = await invoke("get_orvane_missions", {});
    } catch {
      snapshot = null;
    }
    if (missionProblem(snapshot) === "" && longWork.missionRuns === 0) {
      takeMission(snapshot);
      missionState.loadFailed = false;
      missionState.errorText = "";
      await loadStorageOptions();
    }
  } while (reloadAgain && longWork.missionRuns === 0);
  missionState.reloading = false;
  if (pageState.view === "today") rerender();
}

async function togglePreview(actionId, rerender) {
  if (actionBusy(actionId)) return;
  if (previewIsOpenFor(actionId)) {
    missionState.detail = null;
    rerender();
    return;
  }
  const request = beginRequest(actionId, "preview");
  setCareMessage("Checking what would be cleaned...");
  rerender();
  let preview;
  let failure = "";
  try {
    preview = await invoke("preview_mission_action", { actionId });
    failure = previewProblem(preview);
  } catch (error) {
    failure = failureText(error);
  }
  if (!isLatest(actionId, request)) return;
  endRequest(actionId, request);
  if (!mayOpenDetail(request)) {
    rerender();
    return;
  }
  if (failure) {
    setCareMessage(failure);
  } else {
    setCareMessage("");
    missionState.detail = { kind: "preview", actionId, value: preview, request };
    missionState.explanation = null;
  }
  rerender();
}

function confirmationText(label, preview) {
  const files = Array.isArray(preview?.files) ? preview.files : [];
  return (
    `${label}: permanently remove ${files.length === 1 ? "this item" : `these ${files.length} items`}?\n\n` +
    files.map((file) => `${file.path}\n`).join("") +
    `\nThis cannot be undone. Files changed since this preview will be skipped. Continue?`
  );
}

function currentMissionId() {
  return missionState.topMission?.id ? String(missionState.topMission.id) : "unknown";
}

async function runAction(actionId, rerender) {
  if (actionBusy(actionId) || missionRunHeldBack() !== "") return;
  const action = findAction(actionId) ?? findOption(actionId);
  const label = action ? actionTitle(action) : "this storage action";
  const overrides = overridesFor(actionId);
  // Held from the preview through the confirmation to the run's answer.
  const request = beginRequest(actionId, "run");
  rerender();
  let preview;
  try {
    preview = await invoke("preview_mission_action", { actionId });
    const problem = previewProblem(preview);
    if (problem) throw problem;
  } catch (error) {
    if (!isLatest(actionId, request)) return;
    endRequest(actionId, request);
    setCareMessage(failureText(error));
    rerender();
    return;
  }
  if (!isLatest(actionId, request)) return;
  if (!(await confirmAction(confirmationText(label, preview), { destructive: true }))) {
    endRequest(actionId, request);
    if (mayOpenDetail(request)) {
      missionState.detail = { kind: "preview", actionId, value: preview, request };
      missionState.explanation = null;
    }
    rerender();
    return;
  }
  const startedAt = Date.now();
  appendMissionEvent(missionEvent(currentMissionId(), actionId, "Mission started"));
  overrides.set(actionId, "Running");
  setCareMessage(`${label} is cleaning now.`);
  missionState.detail = null;
  longWork.missionRuns += 1;
  rerender();
  try {
    const result = await invoke("run_mission_action", { actionId });
    // The message names the action and what it recovered; an answer without them is unreadable.
    if (!isObject(result) || typeof result.title !== "string" || typeof result.recovered !== "string") {
      throw UNREADABLE_RESULT;
    }
    const success = result.success === true;
    // An option's run leaves no lasting status: the reloaded options say what is left.
    if (overrides === optionState.overrides) overrides.delete(actionId);
    else overrides.set(actionId, success ? "Completed" : "Skipped");
    // The number of this answer, later than any preview asked for before it arrived.
    requestCount += 1;
    missionState.detail = { kind: "result", actionId, value: result, request: requestCount };
    missionState.explanation = null;
    appendMissionEvent(
      missionEvent(currentMissionId(), actionId, "Mission completed", {
        durationMs: Date.now() - startedAt,
        verification: result.verification ?? "",
      }),
    );
    setCareMessage(
      success
        ? `${result.title} complete. Recovered ${result.recovered}.`
        : `${result.title} partly completed. Review the details below.`,
    );
    const snapshot = await invoke("get_orvane_missions", {});
    const problem = missionProblem(snapshot);
    if (problem) throw problem;
    takeMission(snapshot);
    await loadStorageOptions();
  } catch (error) {
    longWork.missionRuns -= 1;
    endRequest(actionId, request);
    if (overrides === optionState.overrides) overrides.delete(actionId);
    else overrides.set(actionId, "Ready");
    setCareMessage(failureText(error));
    rerender();
    return;
  }
  longWork.missionRuns -= 1;
  endRequest(actionId, request);
  rerender();
  await requestRefresh({ keepExisting: true, quiet: true });
}

function deferAction(actionId, rerender) {
  missionState.overrides.set(actionId, "Deferred");
  snoozeMissions();
  appendMissionEvent(missionEvent(currentMissionId(), actionId, "Mission deferred"));
  missionState.detail = null;
  missionState.explanation = null;
  setCareMessage("Mission deferred. It will reappear in 30 minutes.");
  rerender();
}

function cancelAction(actionId, rerender) {
  appendMissionEvent(missionEvent(currentMissionId(), actionId, "Mission cancelled"));
  missionState.detail = null;
  missionState.explanation = null;
  rerender();
}

async function explainAction(actionId, rerender) {
  setCareMessage("Preparing explanation...");
  rerender();
  try {
    const explanation = await invoke("explain_mission_action", { actionId });
    if (!isObject(explanation)) throw "Orvane received an explanation it could not read.";
    setCareMessage("");
    missionState.explanation = { actionId, value: explanation };
  } catch (error) {
    setCareMessage(failureText(error));
  }
  rerender();
}

// Escape closes an open preview; true when there was one.
export function closeOpenPreview(rerender) {
  if (missionState.detail?.kind !== "preview") return false;
  missionState.detail = null;
  missionState.explanation = null;
  rerender();
  return true;
}

// The row's own surface toggles the preview; controls, disclosures and the opened panel inside it
// keep their clicks to themselves so reading or selecting text in a preview does not close it.
const ROW_CLICK_EXCLUDES = "button, a, input, label, select, textarea, details, summary, .storage-action-detail";

// Click handlers of the mission card, [selector, handler(element, event)], most specific first;
// the page listens once on its root and calls the first that matches.
export function missionClickHandlers(rerender) {
  return [
    ["[data-mission-run]", (button) => void runAction(button.dataset.missionRun, rerender)],
    ["[data-mission-toggle-details]", (button) => void togglePreview(button.dataset.missionToggleDetails, rerender)],
    ["[data-mission-retry]", () => void loadTopMission(rerender, true)],
    ["[data-mission-explain]", (button) => void explainAction(button.dataset.missionExplain, rerender)],
    ["[data-mission-defer]", (button) => deferAction(button.dataset.missionDefer, rerender)],
    ["[data-mission-cancel]", (button) => cancelAction(button.dataset.missionCancel, rerender)],
    [
      "[data-mission-card]",
      (row, event) => {
        if (event.target instanceof Element && event.target.closest(ROW_CLICK_EXCLUDES)) return;
        void togglePreview(row.dataset.missionCard, rerender);
      },
    ],
  ];
}
