// The two screens shown instead of a view: while the first report loads, and when a refresh failed.

import { words } from "./platform.js";
import { applyView } from "./render.js";
import { escapeHtml } from "./shared.js";

const HEART = `<span class="heart-sign" aria-hidden="true">\u2665</span>`;

export function showLoading(root) {
  applyView(
    root,
    `<div class="shell loading-shell">
    <section class="card loading-card">
      ${HEART}
      <h1>Checking whether you can keep working.</h1>
      <p>${escapeHtml(`Orvane is checking quietly. Nothing changes on your ${words.computer}.`)}</p>
    </section>
  </div>`,
  );
}

// Its "Try again" (#retry-button) runs a refresh with keep-existing and quiet both off; the page
// listens for it on the root.
export function showError(root, message) {
  applyView(
    root,
    `<div class="shell error-shell">
    <section class="card loading-card">
      ${HEART}
      <h1>Orvane could not refresh yet.</h1>
      <p class="error-message">${escapeHtml(message)}</p>
      <p>${escapeHtml(`Nothing has been changed on your ${words.computer}. Orvane only reads local health signals.`)}</p>
      <button type="button" id="retry-button" class="button primary-button">Try again</button>
    </section>
  </div>`,
  );
}
