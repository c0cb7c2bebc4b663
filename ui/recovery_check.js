// The recovery-check panel ("Find what is slowing your {computer}"): runs the three-sample check and
// compares each check with the one before. The care action flow of the Today view also runs it,
// before and after an action, so the comparison shows what the action changed.
import { checkHeldBack, heldBackAttributes } from "./long_work.js";
import { words } from "./platform.js";
import { byteText, escapeHtml, failureText, invoke, isObject, signedByteText } from "./shared.js";
import { setStorageStatus, storageShared } from "./storage_status.js";
import { preciseTimeText } from "./time_format.js";

// A fall of more than this many CPU percentage points counts as a clear fall.
const CLEAR_FALL_POINTS = 5;

const recoveryState = {
  latest: null,
  previous: null,
};

// "Unix 1700000000" → the local time of day of that instant.
function measuredTime(collectedAt) {
  const match = /^Unix\s+(\d+)/.exec(String(collectedAt ?? ""));
  if (!match) return String(collectedAt ?? "");
  return preciseTimeText(Number(match[1]));
}

// Whole-number text; "-0" would read oddly, so a rounded zero is always "0".
function wholeNumber(value) {
  const rounded = Math.round(Number(value) || 0);
  return String(rounded === 0 ? 0 : rounded);
}

function buttonLabel() {
  if (storageShared.checkRunning) return "Taking three measurements…";
  return recoveryState.latest ? "Check again and compare" : `Check my ${words.computer}`;
}

const UNREADABLE_CHECK = "Orvane received measurements it could not read.";

// "Taking measurement 2 of 3…" while the native side says which sample it takes.
function sampleLineHtml() {
  if (!storageShared.checkRunning || storageShared.checkSample < 1) return "";
  const sample = Math.min(3, storageShared.checkSample);
  return `<p class="recovery-sample" role="status">${escapeHtml(`Taking measurement ${sample} of 3…`)}</p>`;
}

function latestHtml(latest) {
  const line =
    `Measured ${measuredTime(latest.collectedAt)} · CPU ${wholeNumber(latest.cpuPercent)}%` +
    ` · Memory used ${byteText(latest.memoryUsedBytes)} · Swap ${byteText(latest.swapBytes)}` +
    ` · Disk available ${byteText(latest.diskFreeBytes)}`;
  return (
    `<p class="recovery-explanation">${escapeHtml(latest.explanation)}</p>` +
    `<p class="recovery-suggestion"><strong>${escapeHtml(latest.suggestedAction)}</strong></p>` +
    `<p class="recovery-measured">${escapeHtml(line)}</p>`
  );
}

function comparisonHtml(latest, previous) {
  const cpuLatest = Number(latest.cpuPercent) || 0;
  const cpuPrevious = Number(previous.cpuPercent) || 0;
  const changes =
    `CPU ${wholeNumber(cpuLatest - cpuPrevious)} percentage points` +
    ` · Memory ${signedByteText(Number(latest.memoryUsedBytes) - Number(previous.memoryUsedBytes))}` +
    ` · Swap ${signedByteText(Number(latest.swapBytes) - Number(previous.swapBytes))}` +
    ` · Free disk ${signedByteText(Number(latest.diskFreeBytes) - Number(previous.diskFreeBytes))}`;
  const verdict =
    cpuLatest < cpuPrevious - CLEAR_FALL_POINTS
      ? "CPU demand fell during this check."
      : "This check does not show a clear fall in CPU demand.";
  return (
    `<div class="recovery-comparison" role="status">` +
    `<p><strong>Change since previous check</strong></p>` +
    `<p>${escapeHtml(changes)}</p>` +
    `<p>${escapeHtml(`${verdict} These measurements do not guarantee that lag has resolved.`)}</p>` +
    `</div>`
  );
}

export function recoveryCheckPanelHtml() {
  const { latest, previous } = recoveryState;
  const running = storageShared.checkRunning;
  return (
    `<section class="summary-section recovery-review recovery-check-panel" aria-label="${escapeHtml(`Check what is slowing your ${words.computer}`)}">` +
    `<div class="recovery-review-head"><div>` +
    `<h2>${escapeHtml(`Find what is slowing your ${words.computer}`)}</h2>` +
    `<p class="recovery-intro">A short check compares CPU, memory, swap and free disk space. Active projects stay protected.</p>` +
    `</div>` +
    `<button type="button" id="check-recovery" class="button primary-button"` +
    `${heldBackAttributes(running ? "" : checkHeldBack(), running, escapeHtml)}>${escapeHtml(buttonLabel())}</button>` +
    `</div>` +
    sampleLineHtml() +
    (latest ? latestHtml(latest) : "") +
    (latest && previous ? comparisonHtml(latest, previous) : "") +
    `</section>`
  );
}

// The last two checks, for the next window, so the comparison is still there.
export function checkSnapshot() {
  return recoveryState.latest ? { latest: recoveryState.latest, previous: recoveryState.previous } : null;
}

export function restoreCheck(snapshot) {
  if (!isObject(snapshot) || !isObject(snapshot.latest)) return;
  recoveryState.latest = snapshot.latest;
  recoveryState.previous = isObject(snapshot.previous) ? snapshot.previous : null;
}

export function recoveryClickHandlers(rerender) {
  return [["#check-recovery", () => void runRecoveryCheck(rerender)]];
}

// The native side took the next of the three samples: ask which one and show it.
export async function showCheckProgress(rerender) {
  if (!storageShared.checkRunning) return;
  try {
    const progress = await invoke("get_work_progress", {});
    const sample = Number(progress?.check?.sample);
    if (!storageShared.checkRunning || !Number.isInteger(sample) || sample < 1 || sample > 3) return;
    if (sample === storageShared.checkSample) return;
    storageShared.checkSample = sample;
  } catch {
    // Progress is a courtesy; the check itself answers either way.
    return;
  }
  rerender();
}

// Resolves when the check ends, also when it failed; when a check is already running it starts
// nothing and resolves at once, so a waiting caller goes on without a fresh measurement.
export async function runRecoveryCheck(rerender) {
  if (storageShared.checkRunning) return;
  storageShared.checkRunning = true;
  storageShared.checkSample = 0;
  rerender();
  try {
    const check = await invoke("check_recovery", {});
    if (!isObject(check)) throw UNREADABLE_CHECK;
    recoveryState.previous = recoveryState.latest;
    recoveryState.latest = check;
  } catch (error) {
    setStorageStatus(`Could not measure recovery: ${failureText(error)}`);
  } finally {
    storageShared.checkRunning = false;
    storageShared.checkSample = 0;
  }
  rerender();
}
