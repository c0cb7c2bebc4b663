// The two screens shown instead of a view: while the first report loads, and when a refresh failed.

import { escapeHtml } from "./shared.js";

const HEART = `<span class="heart-sign" aria-hidden="true">\u2665</span>`;

export function showLoading(root) {
  root.innerHTML = `<div class="shell loading-shell">
    <section class="card loading-card">
      ${HEART}
      <h1>Checking whether you can keep working.</h1>
      <p>Orvane is checking quietly. Nothing changes on your Mac.</p>
    </section>
  </div>`;
}

// `onRetry` runs a refresh with keep-existing and quiet both off.
export function showError(root, message, onRetry) {
  root.innerHTML = `<div class="shell error-shell">
    <section class="card loading-card">
      ${HEART}
      <h1>Orvane could not refresh yet.</h1>
      <p class="error-message">${escapeHtml(message)}</p>
      <p>Nothing has been changed on your Mac. Orvane only reads local health signals.</p>
      <button type="button" id="retry-button" class="button primary-button">Try again</button>
    </section>
  </div>`;
  root.querySelector("#retry-button").addEventListener("click", onRetry);
}
