// Markup of one reviewed file in the large-file panel. Names, paths and guidance come from the
// file system and are escaped.
import { byteText, escapeHtml } from "./shared.js";

function modifiedDate(seconds) {
  return new Date((Number(seconds) || 0) * 1000).toLocaleDateString();
}

export function fileRowHtml(file, selected, busy) {
  const id = escapeHtml(file.id);
  const disabled = file.canTrash !== true || busy;
  const checkboxId = `large-file-${id}`;
  return (
    `<article class="large-file-row${file.canTrash === true ? "" : " is-protected"}">` +
    `<div class="large-file-head">` +
    `<input type="checkbox" id="${checkboxId}" data-select-file="${id}"${selected ? " checked" : ""}${disabled ? " disabled" : ""}>` +
    `<label for="${checkboxId}"><strong>${escapeHtml(file.name)}</strong> · ${escapeHtml(byteText(file.bytes))}</label>` +
    `</div>` +
    `<p class="large-file-meta">${escapeHtml(`${file.category} · ${file.owner} · Modified ${modifiedDate(file.modified)}`)}</p>` +
    `<p class="large-file-path">${escapeHtml(file.path)}</p>` +
    `<p class="large-file-guidance">${escapeHtml(file.guidance)}</p>` +
    `<button type="button" class="button secondary-button" data-reveal-file="${id}">Show in Finder</button>` +
    `</article>`
  );
}
