// The large-file review panel ("Find large files and AI archives"): scan, filter, select, move
// the selection to Trash, reveal a file. Owns the storage review state; the busy flag and the
// status line are shared with the recovery-check panel.
import { heldBackAttributes, scanHeldBack } from "./long_work.js";
import { REMOVE_ICON } from "./icons.js";
import { reloadStorageCare } from "./missions.js";
import { words } from "./platform.js";
import { asRegion, regionMarker, writeRegion } from "./render.js";
import { countText } from "./counts.js";
import { byteText, confirmAction, escapeHtml, failureText, invoke, isObject } from "./shared.js";
import { setStorageStatus, storageShared } from "./storage_status.js";
import { fileRowHtml, shownPath } from "./storage_file_rows.js";

// Files of at least 1 GiB are "large"; the rest are listed under the smaller-files disclosure.
export const LARGE_FILE_BYTES = 1_073_741_824;
const AI_OWNERS = new Set(["Codex", "Claude"]);

const reviewState = {
  scan: null,
  selection: new Set(),
  aiOnly: false,
  smallerOpen: false,
  // the walk as the native side last told it: { entries, root } while a scan runs, else null
  progress: null,
  stopping: false,
};

const UNREADABLE_SCAN = "Orvane received a scan it could not read.";

function scanProblem(scan) {
  if (!isObject(scan)) return UNREADABLE_SCAN;
  const files = scan.files ?? [];
  if (!Array.isArray(files) || !files.every(isObject)) return UNREADABLE_SCAN;
  return "";
}

function scanFiles() {
  const files = reviewState.scan?.files;
  return Array.isArray(files) ? files : [];
}

function isAiFile(file) {
  return String(file.category ?? "").includes("AI") || AI_OWNERS.has(String(file.owner ?? ""));
}

function filteredFiles() {
  const files = scanFiles();
  return reviewState.aiOnly ? files.filter(isAiFile) : files;
}

function splitFiles() {
  const large = [];
  const smaller = [];
  for (const file of filteredFiles()) {
    (Number(file.bytes) >= LARGE_FILE_BYTES ? large : smaller).push(file);
  }
  return { large, smaller };
}

function totalBytes(files) {
  return files.reduce((sum, file) => sum + (Number(file.bytes) || 0), 0);
}

function selectedFiles() {
  return scanFiles().filter((file) => reviewState.selection.has(String(file.id)));
}

function disabledAttr(disabled) {
  return disabled ? " disabled" : "";
}

function scanButtonLabel() {
  if (storageShared.busy) return "Working…";
  return reviewState.scan ? "Scan again" : "Find large files";
}

// Each scanned file gets a number of its own: its row is keyed by it (so the row, and the focus
// in it, stay when the list around it changes) and is a region of its own, whose markup is built
// once per selected/busy state and parsed only when that state changes.
const fileRows = { count: 0, byFile: new WeakMap() };

function rowHtml(file, selected, busy) {
  let rows = fileRows.byFile.get(file);
  if (!rows) {
    fileRows.count += 1;
    const number = fileRows.count;
    const name = `file-${number}`;
    rows = {
      name,
      element:
        `<article class="large-file-row${file.canTrash === true ? "" : " is-protected"}" id="large-file-${number}"` +
        `${regionMarker(name)}></article>`,
      states: [],
    };
    fileRows.byFile.set(file, rows);
  }
  const state = (selected ? 1 : 0) + (busy ? 2 : 0);
  rows.states[state] ??= fileRowHtml(file, selected, busy);
  writeRegion(rows.name, rows.states[state]);
  return rows.element;
}

// Each list is a region too: a checkbox ticked in one list walks neither the panel nor the other
// list, and a list whose rows are the same is skipped whole.
function fileListHtml(slot, files) {
  const busy = storageShared.busy;
  const rows = files.map((file) => rowHtml(file, reviewState.selection.has(String(file.id)), busy)).join("");
  return asRegion(`${slot}-file-list`, `<div class="large-file-list">${rows}</div>`);
}

// One formatter for every render; toLocaleString builds a new one per call.
const COUNT_FORMAT = new Intl.NumberFormat();

function scanSummaryHtml(scan) {
  const finished = scan.partial
    ? "Partial scan — the time, depth or result limit was reached."
    : "Scan finished for the supported folders.";
  const scannedCount = Number(scan.scanned) || 0;
  const scanned = countText(scannedCount, "entry", "entries", COUNT_FORMAT.format(scannedCount));
  const skipped = countText(Number(scan.skipped) || 0, "folder or entry", "folders or entries");
  return `<p class="large-file-summary">${escapeHtml(`${finished} ${scanned} checked; ${skipped} skipped.`)}</p>`;
}

function resultsHtml(scan) {
  const busy = storageShared.busy;
  const { large, smaller } = splitFiles();
  const eligible = large.filter((file) => file.canTrash === true).length;
  const selected = selectedFiles();
  const selectionLine =
    `Selected ${countText(reviewState.selection.size, "file", "files")} · ${byteText(totalBytes(selected))} to move. ` +
    `Moving to Trash does not free disk space. Empty Trash in ${words.fileManager} only after reviewing its contents.`;
  // Built first: the large list comes first in the view.
  const largeHtml =
    large.length === 0
      ? `<p class="large-file-empty">No files of 1 GB or more found in this scan.</p>`
      : fileListHtml("large", large);
  const smallerHtml =
    smaller.length === 0
      ? ""
      : `<details id="smaller-files" class="smaller-files" data-open-tracked${reviewState.smallerOpen ? " open" : ""}>` +
        `<summary>${escapeHtml(`Smaller files · ${countText(smaller.length, "file", "files")} · ${byteText(totalBytes(smaller))} combined`)}</summary>` +
        `<p>These files are under 1 GB each. Select only those you no longer need.</p>` +
        `${fileListHtml("smaller", smaller)}</details>`;
  // The controls that follow the selection are one region, so a ticked checkbox does not change
  // the panel's own markup.
  const controls =
    `<div class="large-file-controls">` +
    `<label class="ai-filter"><input type="checkbox" id="ai-files-only"${reviewState.aiOnly ? " checked" : ""}${disabledAttr(busy)}> AI storage only</label>` +
    scanSummaryHtml(scan) +
    `<h3>${escapeHtml(`Large files · ${countText(large.length, "file", "files")} · ${byteText(totalBytes(large))}`)}</h3>` +
    `<p>${escapeHtml(`${countText(eligible, "large file", "large files")} eligible for review. Protected files cannot be selected.`)}</p>` +
    `<div class="large-file-actions">` +
    `<button type="button" id="select-all-large" class="button secondary-button"${disabledAttr(eligible === 0 || busy)}>Select all eligible large files</button>` +
    `<button type="button" id="clear-file-selection" class="button secondary-button"${disabledAttr(reviewState.selection.size === 0 || busy)}>Clear selection</button>` +
    `</div>` +
    `<p class="large-file-selection" role="status">${escapeHtml(selectionLine)}</p>` +
    `<button type="button" id="trash-large-files" class="button danger-button"${disabledAttr(reviewState.selection.size === 0 || busy)}>${REMOVE_ICON}Move selected to Trash…</button>` +
    `</div>`;
  return (
    asRegion("large-file-controls", controls) +
    largeHtml +
    smallerHtml +
    `<p class="large-file-limits">Up to 500 results. Smaller results include AI history over 1 MB and other files over 10 MB.</p>`
  );
}

// While a scan runs: how far it got, and the way to stop it.
function scanProgressHtml() {
  if (storageShared.busyKind !== "scan") return "";
  const progress = reviewState.progress;
  const count = progress ? progress.entries : 0;
  const entries = countText(count, "entry", "entries", COUNT_FORMAT.format(count));
  const line = progress?.root ? `${entries} examined · now in ${progress.root}` : `${entries} examined`;
  return (
    `<div class="scan-progress">` +
    `<progress class="scan-progress-bar" aria-label="Scanning"></progress>` +
    `<p class="scan-progress-line">${escapeHtml(line)}</p>` +
    `<button type="button" id="stop-large-file-scan" class="button secondary-button"` +
    `${reviewState.stopping ? ' disabled title="Stopping at the next entry."' : ""}>Stop scan</button>` +
    `</div>`
  );
}

export function largeFilePanelHtml() {
  const scan = reviewState.scan;
  const held = storageShared.busy ? "" : scanHeldBack();
  return (
    `<section class="summary-section recovery-review large-file-review" aria-label="Storage Mission large-file review">` +
    `<p class="kicker">Storage Mission</p>` +
    `<h2>Find large files and AI archives</h2>` +
    `<p class="recovery-intro">${escapeHtml(`Start with files of 1 GB or more, largest first. Active history and recent files are protected. No file contents leave your ${words.computer}.`)}</p>` +
    `<button type="button" id="scan-large-files" class="button primary-button"` +
    `${heldBackAttributes(held, storageShared.busy, escapeHtml)}>${escapeHtml(scanButtonLabel())}</button>` +
    scanProgressHtml() +
    `<p class="storage-status" role="status">${escapeHtml(storageShared.status)}</p>` +
    (scan ? resultsHtml(scan) : "") +
    `</section>`
  );
}

async function scan(rerender) {
  if (storageShared.busy || scanHeldBack() !== "") return;
  storageShared.busy = true;
  storageShared.busyKind = "scan";
  reviewState.progress = null;
  reviewState.stopping = false;
  setStorageStatus("Scanning metadata only. Large AI archives are checked first.");
  reviewState.selection.clear();
  reviewState.smallerOpen = false;
  rerender();
  try {
    const answer = await invoke("scan_large_files", {});
    const problem = scanProblem(answer);
    if (problem) throw problem;
    reviewState.scan = answer;
    setStorageStatus("Choose only files you no longer need. A local archive is not necessarily backed up.");
  } catch (error) {
    setStorageStatus(failureText(error));
  } finally {
    storageShared.busy = false;
    storageShared.busyKind = null;
    reviewState.progress = null;
    reviewState.stopping = false;
  }
  rerender();
}

// The native side walked on: ask how far (at most ten times a second, as it sends them). One
// question at a time; an event that comes meanwhile asks again when the answer is in.
let progressAsking = false;
let progressAgain = false;

export async function showScanProgress(rerender) {
  if (storageShared.busyKind !== "scan") return;
  if (progressAsking) {
    progressAgain = true;
    return;
  }
  progressAsking = true;
  try {
    do {
      progressAgain = false;
      let answer;
      try {
        answer = await invoke("get_work_progress", {});
      } catch {
        return;
      }
      const walk = answer?.scan;
      if (storageShared.busyKind !== "scan" || !isObject(walk)) return;
      const entries = Number(walk.entries);
      if (!Number.isFinite(entries) || entries < 0) return;
      reviewState.progress = { entries: Math.floor(entries), root: typeof walk.root === "string" ? walk.root : "" };
      rerender();
    } while (progressAgain);
  } finally {
    progressAsking = false;
  }
}

async function stopScan(rerender) {
  if (storageShared.busyKind !== "scan" || reviewState.stopping) return;
  reviewState.stopping = true;
  rerender();
  try {
    await invoke("stop_large_file_scan", {});
  } catch (error) {
    // Most often the scan ended by itself first; its own answer decides what shows.
    reviewState.stopping = false;
    if (storageShared.busyKind === "scan") setStorageStatus(failureText(error));
    rerender();
  }
}

function moveQuestion(files) {
  const what = files.length === 1 ? "this file" : `these ${files.length} files`;
  return (
    `Move ${what} (${byteText(totalBytes(files))}) to Trash?\n\n` +
    files.map((file) => `${shownPath(file)}\n`).join("") +
    "\nAI archives contain conversation history. Do not assume they are backed up. You can restore files " +
    "from Trash, but disk space is not freed until Trash is emptied. Active/open or changed files will be blocked."
  );
}

async function moveToTrash(rerender) {
  if (storageShared.busy || !reviewState.scan) return;
  // Scan order, whatever the filter: a file selected before AI-only was turned on still moves.
  const files = selectedFiles();
  if (files.length === 0) return;
  storageShared.busy = true;
  storageShared.busyKind = "move";
  rerender();
  let approved = false;
  try {
    approved = await confirmAction(moveQuestion(files), { destructive: true });
  } catch {
    approved = false;
  }
  if (!approved) {
    storageShared.busy = false;
    storageShared.busyKind = null;
    rerender();
    return;
  }
  try {
    const answer = await invoke("trash_reviewed_files", { ids: files.map((file) => String(file.id)) });
    if (typeof answer !== "string") throw "Orvane received an answer it could not read. Scan again to see what was moved.";
    setStorageStatus(answer);
  } catch (error) {
    setStorageStatus(failureText(error));
  }
  // Whatever the answer, the scan's ids may now be stale on the native side: a new scan is needed.
  reviewState.selection.clear();
  reviewState.scan = null;
  storageShared.busy = false;
  storageShared.busyKind = null;
  rerender();
  // The Trash holds more now: the storage mission and its options are asked for again.
  await reloadStorageCare(rerender);
}

async function reveal(id, rerender) {
  try {
    await invoke("reveal_large_file", { id });
  } catch (error) {
    setStorageStatus(failureText(error));
    rerender();
  }
}

function selectAllEligible(rerender) {
  if (storageShared.busy) return;
  for (const file of splitFiles().large) {
    if (file.canTrash === true) reviewState.selection.add(String(file.id));
  }
  rerender();
}

// What the review holds, for the next window: the scan, the selection and the filter.
export function reviewSnapshot() {
  if (!reviewState.scan) return null;
  return {
    scan: reviewState.scan,
    selection: [...reviewState.selection],
    aiOnly: reviewState.aiOnly,
    smallerOpen: reviewState.smallerOpen,
  };
}

// Takes back what a last window held. It passed through the app, so it is checked like a scan:
// only files of the scan can be selected.
export function restoreReview(snapshot) {
  if (!isObject(snapshot) || scanProblem(snapshot.scan) !== "") return;
  reviewState.scan = snapshot.scan;
  const ids = new Set(scanFiles().map((file) => String(file.id)));
  reviewState.selection.clear();
  for (const id of Array.isArray(snapshot.selection) ? snapshot.selection : []) {
    if (ids.has(String(id))) reviewState.selection.add(String(id));
  }
  reviewState.aiOnly = snapshot.aiOnly === true;
  reviewState.smallerOpen = snapshot.smallerOpen === true;
}

// Click handlers of the panel, [selector, handler(element, event)].
export function largeFileClickHandlers(rerender) {
  return [
    ["#scan-large-files", () => void scan(rerender)],
    ["#stop-large-file-scan", () => void stopScan(rerender)],
    ["#select-all-large", () => selectAllEligible(rerender)],
    [
      "#clear-file-selection",
      () => {
        reviewState.selection.clear();
        rerender();
      },
    ],
    ["#trash-large-files", () => void moveToTrash(rerender)],
    ["[data-reveal-file]", (button) => void reveal(button.dataset.revealFile, rerender)],
  ];
}

// Change handlers of the panel: the AI-only filter and a file's checkbox.
export function largeFileChangeHandlers(rerender) {
  return [
    [
      "#ai-files-only",
      (box) => {
        reviewState.aiOnly = box.checked;
        reviewState.selection.clear();
        rerender();
      },
    ],
    [
      "[data-select-file]",
      (box) => {
        const id = box.dataset.selectFile;
        if (box.checked) reviewState.selection.add(id);
        else reviewState.selection.delete(id);
        rerender();
      },
    ],
  ];
}

// The "Smaller files" disclosure's state is remembered, without a render.
export function largeFileToggleHandlers() {
  return [
    [
      "#smaller-files",
      (details) => {
        reviewState.smallerOpen = details.open;
      },
    ],
  ];
}
