// The Quick check-in view: the compact card of the small window. Score, verdict, the four domains
// at a glance, at most one suggestion, and the way into the Today view.

import { applicationKey, careActionText, careSuggestion, domainNeedsCare } from "./care_state.js";
import { DOMAINS, greetingSentence, iconHtml, scoreRingHtml } from "./marks.js";
import { applyView } from "./render.js";
import { escapeHtml, invoke, pageState, renderCurrentView } from "./shared.js";

export function renderQuick(root, report) {
  const state = String(report.healthState ?? "");
  const heading = state === "critical" ? "Care is needed soon." : greetingSentence();
  const line =
    state === "healthy"
      ? "You're good to keep working."
      : state === "attention"
        ? "Finish what you're doing first."
        : "Take a care moment when you can.";
  const healthy = state === "healthy";
  const suggestion = careSuggestion(report);

  applyView(
    root,
    `<main class="quick-shell" data-state="${escapeHtml(state)}">
    <section class="quick-card" aria-label="Orvane Companion">
      <button type="button" id="settings-button" class="quick-gear" aria-label="Settings" title="Settings"><span aria-hidden="true">\u2699</span></button>
      <div class="quick-hero">
        ${scoreRingHtml(report.systemScore, "quick-ring")}
        <div class="quick-hero-copy">
          <h1>${escapeHtml(heading)}</h1>
          <p>${line}</p>
        </div>
      </div>
      <div class="summary-time quick-check">
        <span class="summary-label">Current check</span>
        <strong class="summary-word ${healthy ? "ok" : "needs-care"}">${healthy ? "Stable" : "Needs attention"}</strong>
        <p>Open Today to check causes and recovery options.</p>
      </div>
      <h2 class="glance-heading">At a Glance</h2>
      <ul class="glance-list" aria-label="At a glance">
        ${DOMAINS.map((domain) => glanceLineHtml(domain, report[domain.key])).join("")}
      </ul>
      ${suggestion ? suggestionHtml(suggestion) : ""}
      <button type="button" id="open-today-button" class="button primary-button open-today-button"><span>Open Today</span><span class="chevron" aria-hidden="true">\u203a</span></button>
    </section>
  </main>`,
  );
}

// Click handlers of the view, [selector, handler(element, event)].
export const quickClickHandlers = [
  [
    "#open-today-button",
    () => {
      pageState.view = "today";
      pageState.selectedApplication = null;
      openToday();
    },
  ],
  [
    "[data-quick-detail-action]",
    (card) => {
      pageState.view = "today";
      pageState.selectedApplication = card.dataset.quickDetailAction;
      openToday();
    },
  ],
];

function openToday() {
  // The native side resizes the window and answers with the show-today event; a failure leaves
  // the Today view drawn in the current window.
  invoke("open_today_window", {}).catch(() => {});
  renderCurrentView();
}

function glanceLineHtml(domain, health) {
  const care = domainNeedsCare(health);
  const mark = care ? "needs-care" : "ok";
  return `<li class="glance-row ${mark}">
    <span class="signal-dot ${mark}" aria-hidden="true"></span>
    ${iconHtml(domain.icon)}
    <span class="glance-name">${domain.title}</span>
    <span class="glance-word ${mark}">${care ? "Needs attention" : "Good"}</span>
  </li>`;
}

function suggestionHtml(app) {
  return `<section class="quick-suggestion" aria-labelledby="quick-suggestion-title">
    <p class="suggestion-kicker" id="quick-suggestion-title">One suggestion</p>
    <button type="button" class="suggestion-card" data-quick-detail-action="${escapeHtml(applicationKey(app))}">
      <span class="suggestion-text">
        <strong>${escapeHtml(careActionText(app))}</strong>
        <span>at your next break.</span>
      </span>
      <span class="chevron" aria-hidden="true">\u203a</span>
    </button>
  </section>`;
}
