// The Missions view: the day's top storage-care mission inside the Today view's recovery-plan
// panel. Owns the mission state (top mission, loading, error, open detail panel, per-action
// status overrides); the Today view only calls the exports below.
import {
  confirmAction,
  escapeHtml,
  failureText,
  invoke,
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
import { attachPreviewDisclosures, missionTileHtml, previewPanelHtml, resultPanelHtml } from "./mission_panels.js";
import { appendMissionEvent, missionEvent, missionsSnoozed, snoozeMissions } from "./mission_persistence.js";

// A null top mission means no provider offers one; asking again on every render would walk the
// disk continuously. Such an answer holds for a little under the 60-second refresh period, so the
// periodic refresh asks again about once a minute.
const NULL_ANSWER_HOLD_MS = 50_000;

const missionState = {
  topMission: null,
  loading: false,
  loadFailed: false,
  errorText: "",
  // { kind: "preview" | "result", actionId, value } or null
  detail: null,
  // action id -> "Running" | "Completed" | "Skipped" | "Ready" | "Deferred"; outlives reloads
  overrides: new Map(),
  // { actionId, value } of the last explanation asked for from the open preview
  explanation: null,
  nullAnswerAt: null,
};

function missionActions() {
  const actions = missionState.topMission?.actions;
  return Array.isArray(actions) ? actions : [];
}

function findAction(actionId) {
  return missionActions().find((action) => String(action.id) === actionId) ?? null;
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
    `<p>Orvane is checking the registered missions and ranking the safest useful option. Nothing changes on your Mac.</p>` +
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

function actionRowHtml(action) {
  const id = String(action.id ?? "");
  const status = actionStatus(action, missionState.overrides);
  const title = actionTitle(action);
  const safety = safetyOf(action.confidence);
  const previewOpen = previewIsOpenFor(id);
  const expanded = missionState.detail !== null && missionState.detail.actionId === id;
  const running = status === "Running";
  const runDisabled = running || status === "Completed";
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
    `<button type="button" class="button primary-button" data-mission-run="${escapeHtml(id)}"${runDisabled ? " disabled" : ""}>` +
    `${escapeHtml(runButtonLabel(action, status))}</button>` +
    `<button type="button" class="button disclosure-button" data-mission-toggle-details="${escapeHtml(id)}"` +
    ` aria-expanded="${previewOpen ? "true" : "false"}" aria-label="${escapeHtml(`${toggleWord} for ${title}`)}">` +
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
  // A preview whose action left the mission has no row to sit in.
  if (findAction(detail.actionId) === null) {
    return previewPanelHtml(detail.value, null, explanationFor(detail.actionId));
  }
  return "";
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

export function missionPanelHtml() {
  if (missionsSnoozed()) return "";
  const mission = missionState.topMission;
  if (mission && (missionActions().length > 0 || missionState.detail !== null)) return missionCardHtml(mission);
  if (missionState.loading) return loadingPanelHtml();
  if (missionState.loadFailed) return errorPanelHtml();
  return "";
}

async function loadTopMission(rerender, forced) {
  if (missionState.loading || (!forced && missionState.topMission) || missionsSnoozed()) return;
  missionState.loading = true;
  missionState.loadFailed = false;
  missionState.errorText = "";
  rerender();
  try {
    const snapshot = await invoke("get_orvane_missions", {});
    missionState.topMission = snapshot?.topMission ?? null;
    missionState.detail = null;
    missionState.nullAnswerAt = missionState.topMission ? null : Date.now();
  } catch (error) {
    missionState.topMission = null;
    missionState.loadFailed = true;
    missionState.errorText = failureText(error);
  }
  missionState.loading = false;
  if (pageState.view === "today") rerender();
}

export function loadTopMissionIfNeeded(rerender) {
  if (pageState.view !== "today" || missionsSnoozed()) return;
  if (missionState.topMission || missionState.loading || missionState.loadFailed) return;
  const heldSince = missionState.nullAnswerAt;
  if (heldSince !== null && Date.now() - heldSince < NULL_ANSWER_HOLD_MS) return;
  void loadTopMission(rerender, false);
}

async function togglePreview(actionId, rerender) {
  if (previewIsOpenFor(actionId)) {
    missionState.detail = null;
    rerender();
    return;
  }
  setCareMessage("Checking what would be cleaned...");
  rerender();
  try {
    const preview = await invoke("preview_mission_action", { actionId });
    setCareMessage("");
    missionState.detail = { kind: "preview", actionId, value: preview };
    missionState.explanation = null;
  } catch (error) {
    setCareMessage(failureText(error));
  }
  rerender();
}

function confirmationText(label, preview) {
  const files = Array.isArray(preview?.files) ? preview.files : [];
  return (
    `${label}: permanently remove these ${files.length} items?\n\n` +
    files.map((file) => `${file.path}\n`).join("") +
    `\nThis cannot be undone. Files changed since this preview will be skipped. Continue?`
  );
}

function currentMissionId() {
  return missionState.topMission?.id ? String(missionState.topMission.id) : "unknown";
}

async function runAction(actionId, rerender) {
  const action = findAction(actionId);
  const label = action ? actionTitle(action) : "this storage action";
  let preview;
  try {
    preview = await invoke("preview_mission_action", { actionId });
  } catch (error) {
    setCareMessage(failureText(error));
    rerender();
    return;
  }
  if (!(await confirmAction(confirmationText(label, preview)))) {
    missionState.detail = { kind: "preview", actionId, value: preview };
    missionState.explanation = null;
    rerender();
    return;
  }
  const startedAt = Date.now();
  appendMissionEvent(missionEvent(currentMissionId(), actionId, "Mission started"));
  missionState.overrides.set(actionId, "Running");
  setCareMessage(`${label} is cleaning now.`);
  missionState.detail = null;
  rerender();
  try {
    const result = await invoke("run_mission_action", { actionId });
    const success = result?.success === true;
    missionState.overrides.set(actionId, success ? "Completed" : "Skipped");
    missionState.detail = { kind: "result", actionId, value: result };
    appendMissionEvent(
      missionEvent(currentMissionId(), actionId, "Mission completed", {
        durationMs: Date.now() - startedAt,
        verification: result?.verification ?? "",
      }),
    );
    setCareMessage(
      success
        ? `${result.title} complete. Recovered ${result.recovered}.`
        : `${result?.title} partly completed. Review the details below.`,
    );
    const snapshot = await invoke("get_orvane_missions", {});
    missionState.topMission = snapshot?.topMission ?? null;
    missionState.nullAnswerAt = missionState.topMission ? null : Date.now();
  } catch (error) {
    missionState.overrides.set(actionId, "Ready");
    setCareMessage(failureText(error));
    rerender();
    return;
  }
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
    setCareMessage("");
    missionState.explanation = { actionId, value: explanation };
  } catch (error) {
    setCareMessage(failureText(error));
  }
  rerender();
}

// The row's own surface toggles the preview; controls, disclosures and the opened panel inside it
// keep their clicks to themselves so reading or selecting text in a preview does not close it.
const ROW_CLICK_EXCLUDES = "button, a, input, label, select, textarea, details, summary, .storage-action-detail";

export function attachMissionListeners(root, rerender) {
  if (missionState.detail?.kind === "preview") attachPreviewDisclosures(root, missionState.detail.value);
  for (const button of root.querySelectorAll("[data-mission-run]")) {
    button.addEventListener("click", (event) => {
      event.stopPropagation();
      void runAction(button.dataset.missionRun, rerender);
    });
  }
  for (const button of root.querySelectorAll("[data-mission-toggle-details]")) {
    button.addEventListener("click", (event) => {
      event.stopPropagation();
      void togglePreview(button.dataset.missionToggleDetails, rerender);
    });
  }
  for (const row of root.querySelectorAll("[data-mission-card]")) {
    row.addEventListener("click", (event) => {
      if (event.target instanceof Element && event.target.closest(ROW_CLICK_EXCLUDES)) return;
      void togglePreview(row.dataset.missionCard, rerender);
    });
  }
  for (const button of root.querySelectorAll("[data-mission-retry]")) {
    button.addEventListener("click", () => void loadTopMission(rerender, true));
  }
  for (const button of root.querySelectorAll("[data-mission-explain]")) {
    button.addEventListener("click", () => void explainAction(button.dataset.missionExplain, rerender));
  }
  for (const button of root.querySelectorAll("[data-mission-defer]")) {
    button.addEventListener("click", () => deferAction(button.dataset.missionDefer, rerender));
  }
  for (const button of root.querySelectorAll("[data-mission-cancel]")) {
    button.addEventListener("click", () => cancelAction(button.dataset.missionCancel, rerender));
  }
}
