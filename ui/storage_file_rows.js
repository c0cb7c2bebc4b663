// Markup of one reviewed file in the large-file panel. Names, paths and guidance come from the
// file system and are escaped.
import { REVEAL_ICON } from "./icons.js";
import { words } from "./platform.js";
import { dateText } from "./time_format.js";
import { byteText, escapeHtml } from "./shared.js";

// A path as the user reads it everywhere ("~/…" under the home folder); an answer without one
// falls back to the full path.
export function shownPath(file) {
  return typeof file.displayPath === "string" ? file.displayPath : file.path;
}

// The content of one row; the list puts it into the row's own element.
export function fileRowHtml(file, selected, busy) {
  const id = escapeHtml(file.id);
  const disabled = file.canTrash !== true || busy;
  const reveal = escapeHtml(`Show in ${words.fileManager}`);
  // The label wraps its checkbox: one element less per row than a separate head, and no ids.
  return (
    `<label class="large-file-head">` +
    `<input type="checkbox" data-select-file="${id}"${selected ? " checked" : ""}${disabled ? " disabled" : ""}>` +
    `<span><strong>${escapeHtml(file.name)}</strong> · ${escapeHtml(byteText(file.bytes))}</span></label>` +
    `<p class="large-file-meta">${escapeHtml(`${file.category} · ${file.owner} · Modified ${dateText(file.modified)}`)}</p>` +
    `<p class="large-file-path">${escapeHtml(shownPath(file))}</p>` +
    `<p class="large-file-guidance">${escapeHtml(file.guidance)}</p>` +
    `<button type="button" class="icon-button" data-reveal-file="${id}" title="${reveal}">${REVEAL_ICON}<span class="visually-hidden">${reveal}</span></button>`
  );
}
