// The large-file review panel ("Find large files and AI archives"): scan, filter, select, move
// the selection to Trash, reveal a file. Owns the storage review state; the busy flag and the
// status line are shared with the recovery-check panel.
import { byteText, confirmAction, escapeHtml, failureText, invoke } from "./shared.js";
import { setStorageStatus, storageShared } from "./storage_status.js";
import { fileRowHtml } from "./storage_file_rows.js";

// Files of at least 1 GiB are "large"; the rest are listed under the smaller-files disclosure.
export const LARGE_FILE_BYTES = 1_073_741_824;
const AI_OWNERS = new Set(["Codex", "Claude"]);

const reviewState = {
  scan: null,
  selection: new Set(),
  aiOnly: false,
  smallerOpen: false,
};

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

// Row markup per scanned file and state: a scan's files never change, and building all 500 rows
// again at every render showed in profiles.
const rowMarkup = new WeakMap();

function rowHtml(file, selected, busy) {
  if (file === null || typeof file !== "object") return fileRowHtml(file, selected, busy);
  let rows = rowMarkup.get(file);
  if (!rows) {
    rows = [];
    rowMarkup.set(file, rows);
  }
  const state = (selected ? 1 : 0) + (busy ? 2 : 0);
  rows[state] ??= fileRowHtml(file, selected, busy);
  return rows[state];
}

function fileListHtml(files) {
  const busy = storageShared.busy;
  return files.map((file) => rowHtml(file, reviewState.selection.has(String(file.id)), busy)).join("");
}

// The rows of each list, built as text by the render and put into their lists right after it,
// before any listener is attached (`fillLargeFileLists`); a closed list gets them when opened. Parsing 500 rows cost more than the
// rest of the view; a list whose markup equals last render's is cloned from that parse instead,
// which gives the same nodes. Held in list order: large files, then smaller files.
let pendingLists = [];
const parsedLists = [];

function fileListSlot(files) {
  pendingLists.push(fileListHtml(files));
  return `<div class="large-file-list"></div>`;
}

function parsedList(index, markup) {
  let parsed = parsedLists[index];
  if (!parsed || parsed.markup !== markup) {
    const template = document.createElement("template");
    template.innerHTML = markup;
    parsed = { markup, content: template.content };
    parsedLists[index] = parsed;
  }
  return document.importNode(parsed.content, true);
}

export function fillLargeFileLists(root) {
  const markups = pendingLists;
  pendingLists = [];
  const lists = root.querySelectorAll(".large-file-review .large-file-list");
  markups.forEach((markup, index) => {
    const list = lists[index];
    if (!list) return;
    const details = list.closest("details");
    if (!details || details.open) {
      list.replaceChildren(parsedList(index, markup));
      return;
    }
    // A closed "Smaller files" (as every scan leaves it) gets its rows when it is opened: before
    // the click or key on its summary takes effect, or at its toggle when opened any other way.
    let filled = false;
    const fill = () => {
      if (filled) return;
      filled = true;
      list.replaceChildren(parsedList(index, markup));
    };
    details.querySelector("summary")?.addEventListener("click", fill);
    details.addEventListener("toggle", () => {
      if (details.open) fill();
    });
  });
}

// One formatter for every render; toLocaleString builds a new one per call.
const COUNT_FORMAT = new Intl.NumberFormat();

function scanSummaryHtml(scan) {
  const finished = scan.partial
    ? "Partial scan — the time, depth or result limit was reached."
    : "Scan finished for the supported folders.";
  const scanned = COUNT_FORMAT.format(Number(scan.scanned) || 0);
  const skipped = String(Number(scan.skipped) || 0);
  return `<p class="large-file-summary">${escapeHtml(`${finished} ${scanned} entries checked; ${skipped} folders or entries skipped.`)}</p>`;
}

function resultsHtml(scan) {
  const busy = storageShared.busy;
  const { large, smaller } = splitFiles();
  const eligible = large.filter((file) => file.canTrash === true).length;
  const selected = selectedFiles();
  const selectionLine =
    `Selected ${reviewState.selection.size} files · ${byteText(totalBytes(selected))} to move. ` +
    "Moving to Trash does not free disk space. Empty Trash in Finder only after reviewing its contents.";
  // Built first: the large list comes first in the view.
  const largeHtml =
    large.length === 0
      ? `<p class="large-file-empty">No files of 1 GB or more found in this scan.</p>`
      : fileListSlot(large);
  const smallerHtml =
    smaller.length === 0
      ? ""
      : `<details id="smaller-files" class="smaller-files"${reviewState.smallerOpen ? " open" : ""}>` +
        `<summary>${escapeHtml(`Smaller files · ${smaller.length} files · ${byteText(totalBytes(smaller))} combined`)}</summary>` +
        `<p>These files are under 1 GB each. Select only those you no longer need.</p>` +
        `${fileListSlot(smaller)}</details>`;
  return (
    `<label class="ai-filter"><input type="checkbox" id="ai-files-only"${reviewState.aiOnly ? " checked" : ""}${disabledAttr(busy)}> AI storage only</label>` +
    scanSummaryHtml(scan) +
    `<h3>${escapeHtml(`Large files · ${large.length} files · ${byteText(totalBytes(large))}`)}</h3>` +
    `<p>${escapeHtml(`${eligible} large files eligible for review. Protected files cannot be selected.`)}</p>` +
    `<div class="large-file-actions">` +
    `<button type="button" id="select-all-large" class="button secondary-button"${disabledAttr(eligible === 0 || busy)}>Select all eligible large files</button>` +
    `<button type="button" id="clear-file-selection" class="button secondary-button"${disabledAttr(reviewState.selection.size === 0 || busy)}>Clear selection</button>` +
    `</div>` +
    `<p class="large-file-selection" role="status">${escapeHtml(selectionLine)}</p>` +
    `<button type="button" id="trash-large-files" class="button primary-button"${disabledAttr(reviewState.selection.size === 0 || busy)}>Move selected to Trash…</button>` +
    largeHtml +
    smallerHtml +
    `<p class="large-file-limits">Up to 500 results. Smaller results include AI history over 1 MB and other files over 10 MB.</p>`
  );
}

export function largeFilePanelHtml() {
  pendingLists = [];
  const scan = reviewState.scan;
  const scanDisabled = storageShared.busy || storageShared.checkRunning;
  return (
    `<section class="summary-section recovery-review large-file-review" aria-label="Storage Mission large-file review">` +
    `<p class="kicker">Storage Mission</p>` +
    `<h2>Find large files and AI archives</h2>` +
    `<p class="recovery-intro">Start with files of 1 GB or more, largest first. Active history and recent files are protected. No file contents leave your Mac.</p>` +
    `<button type="button" id="scan-large-files" class="button primary-button"${disabledAttr(scanDisabled)}>${escapeHtml(scanButtonLabel())}</button>` +
    `<p class="storage-status" role="status">${escapeHtml(storageShared.status)}</p>` +
    (scan ? resultsHtml(scan) : "") +
    `</section>`
  );
}

async function scan(rerender) {
  if (storageShared.busy) return;
  storageShared.busy = true;
  setStorageStatus("Scanning metadata only. Large AI archives are checked first.");
  reviewState.selection.clear();
  reviewState.smallerOpen = false;
  rerender();
  try {
    reviewState.scan = await invoke("scan_large_files", {});
    setStorageStatus("Choose only files you no longer need. A local archive is not necessarily backed up.");
  } catch (error) {
    setStorageStatus(failureText(error));
  } finally {
    storageShared.busy = false;
  }
  rerender();
}

function moveQuestion(files) {
  return (
    `Move these ${files.length} files (${byteText(totalBytes(files))}) to Trash?\n\n` +
    files.map((file) => `${file.path}\n`).join("") +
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
  rerender();
  let approved = false;
  try {
    approved = await confirmAction(moveQuestion(files));
  } catch {
    approved = false;
  }
  if (!approved) {
    storageShared.busy = false;
    rerender();
    return;
  }
  try {
    setStorageStatus(await invoke("trash_reviewed_files", { ids: files.map((file) => String(file.id)) }));
  } catch (error) {
    setStorageStatus(failureText(error));
  }
  // Whatever the answer, the scan's ids may now be stale on the native side: a new scan is needed.
  reviewState.selection.clear();
  reviewState.scan = null;
  storageShared.busy = false;
  rerender();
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

export function attachLargeFileListeners(root, rerender) {
  root.querySelector("#scan-large-files")?.addEventListener("click", () => void scan(rerender));
  root.querySelector("#ai-files-only")?.addEventListener("change", (event) => {
    reviewState.aiOnly = event.target.checked;
    reviewState.selection.clear();
    rerender();
  });
  root.querySelector("#smaller-files")?.addEventListener("toggle", (event) => {
    reviewState.smallerOpen = event.target.open;
  });
  root.querySelector("#select-all-large")?.addEventListener("click", () => selectAllEligible(rerender));
  root.querySelector("#clear-file-selection")?.addEventListener("click", () => {
    reviewState.selection.clear();
    rerender();
  });
  root.querySelector("#trash-large-files")?.addEventListener("click", () => void moveToTrash(rerender));
  // One listener per list instead of two per row: a scan lists up to 500 files.
  for (const list of root.querySelectorAll(".large-file-review .large-file-list")) {
    list.addEventListener("change", (event) => {
      const box = event.target;
      if (!(box instanceof HTMLInputElement) || box.dataset.selectFile === undefined) return;
      const id = box.dataset.selectFile;
      if (box.checked) reviewState.selection.add(id);
      else reviewState.selection.delete(id);
      rerender();
    });
    list.addEventListener("click", (event) => {
      const button = event.target instanceof Element ? event.target.closest("[data-reveal-file]") : null;
      if (button && list.contains(button)) void reveal(button.dataset.revealFile, rerender);
    });
  }
}
