// Markup of the panels that open under a mission action: the preview of what a run would remove,
// the explanation asked for from the preview, and the result of a run. Every text from the native
// side is escaped here.
import { words } from "./platform.js";
import { regionMarker, writeRegion } from "./render.js";
import { escapeHtml } from "./shared.js";
import {
  actionWhatItIs,
  actionWhatWillHappen,
  actionWhatYoullNotice,
  safetyOf,
} from "./mission_texts.js";

function safetyPill(confidence) {
  const safety = safetyOf(confidence);
  return `<span class="safety-pill ${safety.className}">${escapeHtml(safety.word)}</span>`;
}

function omittedNote(count) {
  const omitted = Number(count) || 0;
  if (omitted === 0) return "";
  const text = omitted === 1 ? "There is 1 more item not shown here." : `There are ${omitted} more items not shown here.`;
  return `<p class="mission-omitted">${escapeHtml(text)}</p>`;
}

function fileLines(files) {
  if (files.length === 0) return `<li class="mission-file-empty">No files found for this action.</li>`;
  return files
    .map(
      (file) =>
        `<li class="mission-file"><strong>${escapeHtml(file.name)}</strong>` +
        `<span class="mission-file-size">${escapeHtml(file.size)}</span>` +
        `<span class="mission-file-reason">${escapeHtml(file.reason)}</span></li>`,
    )
    .join("");
}

// The preview's groups with their files, as far as the answer holds together: a group needs a
// list of indexes into `files`, and an index that points nowhere is left out. No usable group:
// nothing, and the list stays flat.
function previewGroups(preview, files) {
  if (!Array.isArray(preview.groups)) return [];
  const groups = [];
  for (const group of preview.groups) {
    if (group === null || typeof group !== "object" || !Array.isArray(group.fileIndexes)) continue;
    const members = group.fileIndexes
      .filter((index) => Number.isInteger(index) && index >= 0 && index < files.length)
      .map((index) => files[index]);
    if (members.length === 0) continue;
    groups.push({ summary: String(group.summary ?? group.name ?? ""), path: String(group.path ?? ""), files: members });
  }
  return groups;
}

// One group: a closed disclosure whose summary names the folder, how many and how much; its rows
// name each item and its place ("~/…"). A reason all its items share is said once.
function groupLines(group) {
  const reasons = new Set(group.files.map((file) => String(file.reason ?? "")));
  const shared = reasons.size === 1 ? [...reasons][0] : null;
  const rows = group.files
    .map(
      (file) =>
        `<li class="mission-file"><strong>${escapeHtml(file.name)}</strong>` +
        `<span class="mission-file-size">${escapeHtml(file.size)}</span>` +
        `<code class="mission-path">${escapeHtml(file.path)}</code>` +
        (shared === null ? `<span class="mission-file-reason">${escapeHtml(file.reason)}</span>` : "") +
        `</li>`,
    )
    .join("");
  return (
    `<li class="mission-group"><details class="mission-group-disclosure">` +
    `<summary>${escapeHtml(group.summary)}</summary>` +
    (group.path ? `<code class="mission-path mission-group-path">${escapeHtml(group.path)}</code>` : "") +
    (shared ? `<p class="mission-file-reason">${escapeHtml(shared)}</p>` : "") +
    `<ul class="mission-group-files">${rows}</ul></details></li>`
  );
}

// Grouped when the answer says how; a file no group names is still listed, after the groups.
function affectedLines(preview, files) {
  const groups = previewGroups(preview, files);
  if (groups.length === 0) return fileLines(files);
  const grouped = new Set(groups.flatMap((group) => group.files));
  const rest = files.filter((file) => !grouped.has(file));
  return groups.map(groupLines).join("") + (rest.length === 0 ? "" : fileLines(rest));
}

function technicalLines(files) {
  if (files.length === 0) {
    return `<li class="mission-file-empty">No technical file details available.</li>`;
  }
  // Flat rows laid out by a grid: a preview can list 500 items, so every element counts.
  return files
    .map(
      (file) =>
        `<li class="mission-technical-file">` +
        `<span class="mission-item-kind">${escapeHtml(file.itemKind)}</span>` +
        `<strong>${escapeHtml(file.name)}</strong>` +
        `<code class="mission-path">${escapeHtml(file.path)}</code>` +
        `<span class="mission-file-reason">${escapeHtml(file.reason)}</span>` +
        `<span class="mission-technical-size">${escapeHtml(file.size)}</span>` +
        `${safetyPill(file.confidence)}</li>`,
    )
    .join("");
}

// Each preview answer's two long lists, built once and written as regions named after the
// answer's own number: later renders write the very same text, so the lists are left alone.
const previewLists = { count: 0, byAnswer: new WeakMap() };

function listRegion(name, markup, label) {
  writeRegion(name, markup);
  return `<ul class="mission-file-list" tabindex="0" aria-label="${label}"${regionMarker(name)}></ul>`;
}

function previewListsHtml(preview, files) {
  let lists = previewLists.byAnswer.get(preview);
  if (!lists) {
    previewLists.count += 1;
    const number = previewLists.count;
    lists = {
      affected: [`preview-${number}-files`, affectedLines(preview, files)],
      technical: [`preview-${number}-technical`, technicalLines(files)],
    };
    previewLists.byAnswer.set(preview, lists);
  }
  return {
    affected: listRegion(...lists.affected, "Files affected"),
    technical: listRegion(...lists.technical, "Technical details"),
  };
}

function explanationHtml(explanation) {
  if (!explanation) return "";
  const safety = safetyOf(explanation.confidence);
  return (
    `<section class="mission-explanation" aria-label="Why?"><p class="small-label">Why?</p><dl>` +
    `<dt>Reason</dt><dd>${escapeHtml(explanation.reason)}</dd>` +
    `<dt>Safety</dt><dd>${safetyPill(explanation.confidence)} ${escapeHtml(explanation.confidenceReason || safety.sentence)}</dd>` +
    `<dt>Benefit</dt><dd>${escapeHtml(explanation.expectedBenefit)}</dd>` +
    `<dt>Risk</dt><dd>${escapeHtml(explanation.risk)}</dd>` +
    `<dt>Interruption</dt><dd>${escapeHtml(explanation.interruption)}</dd>` +
    `</dl></section>`
  );
}

// `action` is the mission action the preview belongs to (absent when the reloaded mission no
// longer lists it); its fixed wording falls back to the preview's own fields.
export function previewPanelHtml(answer, action, explanation) {
  const preview = answer ?? {};
  const subject = action ?? { id: preview.actionId, title: preview.title, description: preview.whatIFound, interruption: preview.interruption };
  const files = Array.isArray(preview.files) ? preview.files : [];
  const safety = safetyOf(preview.confidence);
  const actionId = escapeHtml(preview.actionId);
  const lists = previewListsHtml(preview, files);
  return (
    `<section class="storage-action-detail storage-preview" aria-label="${escapeHtml(`${preview.title} preview`)}">` +
    `<p class="small-label">What I'm going to clean</p>` +
    `<h4>${escapeHtml(actionWhatItIs(subject))}</h4>` +
    `<p class="mission-reassure">Nothing personal will be removed.</p>` +
    `<dl class="mission-preview-facts">` +
    `<dt>Why this is recommended</dt><dd>${escapeHtml(preview.whySelected)}</dd>` +
    `<dt>What will happen</dt><dd>${escapeHtml(actionWhatWillHappen(subject))}</dd>` +
    `<dt>You'll recover</dt><dd>${escapeHtml(preview.estimatedRecovery)}</dd>` +
    `<dt>Safety</dt><dd>${safetyPill(preview.confidence)} ${escapeHtml(safety.sentence)}</dd>` +
    `<dt>What you'll notice</dt><dd>${escapeHtml(actionWhatYoullNotice(subject))}</dd>` +
    `</dl>` +
    // Both lists start closed and stay as the user leaves them.
    `<details class="mission-disclosure"><summary>Files affected</summary>` +
    lists.affected +
    `${omittedNote(preview.omittedCount)}</details>` +
    `<details class="mission-disclosure"><summary>Show technical details</summary>` +
    `${lists.technical}</details>` +
    explanationHtml(explanation) +
    `<div class="mission-preview-controls">` +
    `<button type="button" class="button secondary-button" data-mission-explain="${actionId}">Why?</button>` +
    `<button type="button" class="button secondary-button" data-mission-defer="${actionId}">Later</button>` +
    `<button type="button" class="button secondary-button" data-mission-cancel="${actionId}">Close</button>` +
    `</div></section>`
  );
}

function tile(label, value) {
  return `<div class="mission-tile"><span class="mission-tile-label">${escapeHtml(label)}</span><strong>${escapeHtml(value)}</strong></div>`;
}

export function resultPanelHtml(answer) {
  const result = answer ?? {};
  const success = result.success === true;
  const errors = Array.isArray(result.errors) ? result.errors : [];
  const heading = success ? `✓ ${result.title} complete.` : "Partly complete";
  const verifiedLine = result.verified
    ? `Your ${words.computer} now has ${result.currentFreeSpace} available.`
    : `The action ran, but ${words.system} has not reported the extra free space yet.`;
  return (
    `<section class="storage-action-detail storage-result${success ? "" : " is-partial"}" aria-label="${escapeHtml(`${result.title} result`)}">` +
    `<p class="small-label">${success ? "Done" : "Needs review"}</p>` +
    `<h3>${escapeHtml(heading)}</h3>` +
    `<div class="mission-tiles mission-tiles-three">` +
    tile("Recovered", result.recovered) +
    tile("Available now", result.currentFreeSpace) +
    tile("Storage health", result.storageHealth) +
    `</div>` +
    `<p class="mission-verification">${escapeHtml(verifiedLine)}</p>` +
    `<details class="mission-disclosure"><summary>Show technical details</summary><div class="mission-tiles mission-tiles-three">` +
    tile("Storage before", result.storageBefore) +
    tile("Storage after", result.storageAfter) +
    tile("Duration", result.duration) +
    tile("Items cleaned", result.actionsCompleted) +
    tile("Skipped items", result.skippedItems) +
    tile("Verification", result.verified ? "Passed" : "Pending") +
    `</div></details>` +
    (errors.length > 0
      ? `<ul class="mission-errors">${errors.map((error) => `<li>${escapeHtml(error)}</li>`).join("")}</ul>`
      : "") +
    `</section>`
  );
}

export { tile as missionTileHtml };
