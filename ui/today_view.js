// The Today view: score and greeting, the four domain cards, the recovery-check panel, the
// application usage list, the recovery plan, the large-file panel and the reassurance strip; or,
// when an application is selected, that application's detail panel.
//
// `todayMarkup` builds the whole view as text from the page state; `renderToday` puts it into the
// document. The controls are served by handlers the page registers once on its root
// (`todayClickHandlers`), which act on the report the last render drew.

import { largeFilePanelHtml } from "./large_files.js";
import { careHeldBack, heldBackAttributes } from "./long_work.js";
import { loadTopMissionIfNeeded, missionPanelHtml, storageOptionsPanelHtml } from "./missions.js";
import { startNotice, words } from "./platform.js";
import { recoveryCheckPanelHtml } from "./recovery_check.js";
import { applyView, asRegion } from "./render.js";
import {
  applicationKey,
  careActionText,
  careSuggestion,
  domainNeedsCare,
  findApplication,
} from "./care_state.js";
import {
  browserName,
  ignoreApplication,
  openApplicationDetail,
  openStorageSettings,
  remindApplication,
  runBrowserAction,
  runCareAction,
} from "./care_actions.js";
import { DOMAINS, greetingSentence, iconHtml, scoreRingHtml } from "./marks.js";
import { domainTrendHtml, historyPanelHtml } from "./history_chart.js";
import { escapeHtml, pageState, renderCurrentView, requestRefresh } from "./shared.js";

const NO_ACTION_NEEDED = "No action needed right now.";

// The report the last render drew: the controls act on it.
let drawnReport = null;

// Renders the Today view of `report` into `root`, then lets the mission loader start.
export function renderToday(root, report) {
  applyView(root, todayMarkup(report));
  drawnReport = report;
  loadTopMissionIfNeeded(renderCurrentView);
}

// The whole Today view of `report` as markup.
export function todayMarkup(report) {
  const selected = findApplication(report, pageState.selectedApplication);
  const state = String(report.healthState ?? "");
  return `<div class="shell today-shell" data-state="${escapeHtml(state)}">
    <section class="today-window" aria-label="Orvane">
      <header class="today-titlebar">
        <span class="today-title">Today</span>
        <button type="button" id="today-refresh-button" class="icon-button" aria-label="Refresh" title="Refresh">\u21bb</button>
      </header>
      <div class="today-window-body">
        ${selected ? detailPanelHtml(selected) : summaryHtml(report)}
      </div>
    </section>
  </div>`;
}

function summaryHtml(report) {
  const state = report.healthState;
  const line =
    state === "healthy"
      ? "You're in a good place to focus."
      : state === "attention"
        ? "You're okay to keep going for now."
        : "Let's make a little room before deep work.";
  const healthy = state === "healthy";
  return `<main class="today-summary" aria-label="Today's Plan">
    ${startNotice ? `<p class="start-notice" role="status">${escapeHtml(startNotice)}</p>` : ""}
    <section class="today-hero" aria-label="Today's score">
      ${scoreRingHtml(report.systemScore, "today-ring")}
      <div class="hero-copy">
        <h1>${escapeHtml(greetingSentence())}</h1>
        <p class="hero-line">${line}</p>
      </div>
      <div class="summary-time">
        <span class="summary-label">Current check</span>
        <strong class="summary-word ${healthy ? "ok" : "needs-care"}">${healthy ? "Stable" : "Needs attention"}</strong>
        <p>${escapeHtml(report.primaryExplanation)}</p>
      </div>
    </section>
    <section class="today-status-grid" aria-label="System status">
      ${DOMAINS.map((domain) => statusCardHtml(domain, report[domain.key], report)).join("")}
    </section>
    ${historyPanelHtml(report)}
    ${asRegion("recovery-check", recoveryCheckPanelHtml())}
    <div class="today-panels">
      ${usageListHtml(report)}
      <div class="plan-column">
        ${asRegion("recovery-plan", recoveryPlanHtml(report))}
        ${asRegion("storage-options", storageOptionsPanelHtml())}
        ${asRegion("large-files", largeFilePanelHtml())}
      </div>
    </div>
    <section class="calm-strip" aria-label="Reassurance">
      <strong>${healthy ? "No urgent issue detected in this check." : escapeHtml(`Your ${words.computer} still needs attention.`)}</strong>
      <p>${escapeHtml(`Use Check my ${words.computer} to compare measurements. Storage cleanup alone may not resolve lag.`)}</p>
    </section>
  </main>`;
}

function firstNonEmpty(...texts) {
  return texts.find((text) => typeof text === "string" && text !== "") ?? "";
}

function statusCardHtml(domain, health, report) {
  const care = domainNeedsCare(health);
  const mark = care ? "needs-care" : "ok";
  const word = care ? "Needs attention" : "Good";
  const text = care
    ? firstNonEmpty(health.detail, health.headline, health.value)
    : firstNonEmpty(health.detail, health.value, domain.fallback);
  const metric = firstNonEmpty(health.metricLabel, health.value);
  const percent = health.metricPercent ? ` <strong>${escapeHtml(health.metricPercent)}</strong>` : "";
  const headingId = `status-${domain.icon}-title`;
  return `<section class="today-status-card ${mark}" aria-label="${escapeHtml(`${domain.title} ${word}`)}">
    <div class="status-card-head">
      <span class="signal-dot ${mark}" aria-hidden="true"></span>
      ${iconHtml(domain.icon)}
      <h2 id="${headingId}">${domain.title}</h2>
      <span class="status-word ${mark}">${word}</span>
    </div>
    <p class="status-card-text">${escapeHtml(text)}</p>
    <p class="metric-line">${escapeHtml(metric)}${percent}</p>
    ${domainTrendHtml(domain.key, care, report)}
    <details class="why-disclosure">
      <summary>Why?</summary>
      <p>${escapeHtml(text)}</p>
    </details>
  </section>`;
}

function usageListHtml(report) {
  const apps = Array.isArray(report.topApplications) ? report.topApplications.slice(0, 6) : [];
  const items = apps.length
    ? apps
        .map(
          (app) => `<li class="usage-item">
            <strong>${escapeHtml(app.name)}</strong>
            <span>${escapeHtml(firstNonEmpty(app.detail, app.impactLabel, "Running normally."))}</span>
          </li>`,
        )
        .join("")
    : `<li class="usage-item usage-empty">No non-browser application is standing out.</li>`;
  return `<section class="usage-panel card-panel" aria-labelledby="usage-heading">
    <h2 id="usage-heading">Application usage</h2>
    <ul class="usage-list">${items}</ul>
  </section>`;
}

export function careMessageHtml() {
  return pageState.careMessage
    ? `<p class="care-message" role="status">${escapeHtml(pageState.careMessage)}</p>`
    : "";
}

const PLAN_KICKER = `<p class="kicker"><span class="kicker-star" aria-hidden="true">\u2605</span> Recovery plan</p>`;

// The mission when the mission module has one to show; else care tasks; else the decision summary
// for anything short of a healthy, nothing-to-do report; else the calm panel.
function recoveryPlanHtml(report) {
  const mission = missionPanelHtml();
  if (mission) return mission;

  const tasks = [];
  const suggestion = careSuggestion(report);
  if (suggestion) tasks.push(applicationTaskHtml(suggestion));
  if (domainNeedsCare(report.browserHealth)) tasks.push(browserTaskHtml(report.browserHealth));
  if (tasks.length) {
    return `<section class="care-panel attention-panel" aria-label="Recovery plan">
      ${PLAN_KICKER}
      <p class="plan-line">Least disruption first. Only the useful step is shown.</p>
      ${careMessageHtml()}
      <div class="care-tasks">${tasks.join("")}</div>
    </section>`;
  }

  if (report.healthState !== "healthy" || report.primaryRecommendation !== NO_ACTION_NEEDED) {
    return `<section class="care-panel attention-panel decision-summary" aria-label="Recovery plan">
      ${PLAN_KICKER}
      ${careMessageHtml()}
      <dl class="decision-block">
        <div class="decision-item">
          <dt>What is happening</dt>
          <dd><strong>${escapeHtml(report.primaryRecommendation)}</strong><span>${escapeHtml(report.primaryExplanation)}</span></dd>
        </div>
        <div class="decision-item">
          <dt>Estimated benefit</dt>
          <dd><strong>Check again to measure whether conditions improved.</strong></dd>
        </div>
      </dl>
      <p class="plan-note">No safe one-click action yet. Finish what you're doing first.</p>
    </section>`;
  }

  return `<section class="care-panel calm-panel" aria-labelledby="calm-heading">
    <h2 id="calm-heading">No action needed</h2>
    ${careMessageHtml()}
    <p>Nothing right now.</p>
  </section>`;
}

function careHeld() {
  return heldBackAttributes(careHeldBack(), false, escapeHtml);
}

function primaryTaskLabel(app) {
  switch (app.actionKind) {
    case "restartApp":
    case "restartFinder":
      return "Restart";
    case "quitApp":
      return "Close";
    default:
      return app.actionLabel || "Start";
  }
}

function applicationTaskHtml(app) {
  const key = escapeHtml(applicationKey(app));
  return `<article class="care-task" aria-label="Application">
    <p class="task-label">Application</p>
    <strong class="task-name">${escapeHtml(app.name)}</strong>
    <p class="task-metrics">${escapeHtml(`${app.memoryDisplay} RAM \u00b7 ${app.cpuDisplay} CPU`)}</p>
    <p class="task-detail">${escapeHtml(app.careDetail)}</p>
    <p class="benefit-line">We will compare system measurements after the action.</p>
    <div class="task-buttons">
      <button type="button" class="button primary-button" data-care-action="${key}"${careHeld()}>${escapeHtml(primaryTaskLabel(app))}</button>
      <button type="button" class="button secondary-button" data-care-remind="${key}">Later</button>
    </div>
  </article>`;
}

function browserTaskHtml(health) {
  const name = browserName(health);
  const quits = name === "Safari";
  return `<article class="care-task" aria-label="Browser">
    <p class="task-label">Browser</p>
    <strong class="task-name">${escapeHtml(name)}</strong>
    <p class="task-metrics">${escapeHtml(firstNonEmpty(health.metricLabel, health.value))}</p>
    <p class="task-detail">${escapeHtml(health.detail)}</p>
    <p class="benefit-line">Save browser work first. We will measure again after the action.</p>
    <div class="task-buttons">
      <button type="button" class="button primary-button" data-browser-action="${quits ? "quitApp" : "restartApp"}"
        data-browser-target="${escapeHtml(name)}"${careHeld()}>${quits ? "Quit" : "Restart"}</button>
    </div>
  </article>`;
}

function detailPanelHtml(app) {
  const key = escapeHtml(applicationKey(app));
  return `<main class="application-detail-panel" aria-label="${escapeHtml(`${app.name} details`)}">
    <button type="button" id="summary-view-button" class="back-button"><span aria-hidden="true">\u2039</span> Today</button>
    <section class="detail-hero">
      <p class="detail-eyebrow">Running</p>
      <h1>${escapeHtml(app.name)}</h1>
      <p>${escapeHtml(firstNonEmpty(app.detail, app.impactLabel))}</p>
    </section>
    <section class="detail-care" aria-labelledby="detail-care-heading">
      <h2 id="detail-care-heading">${escapeHtml(app.careLabel)}</h2>
      <p>${escapeHtml(app.careDetail)}</p>
    </section>
    <div class="detail-benefit">
      <span>Estimated benefit</span>
      <strong>Measured after the action</strong>
    </div>
    <div class="detail-buttons">
      <button type="button" class="button primary-button" data-care-action="${key}"${careHeld()}>${escapeHtml(careActionText(app))}</button>
      <button type="button" class="button secondary-button" data-care-remind="${key}">Later</button>
      <button type="button" class="button secondary-button" data-care-ignore="${key}">Ignore</button>
    </div>
  </main>`;
}

// Click handlers of the view, [selector, handler(element, event)]. A key that matches nothing in
// the drawn report does nothing.
export const todayClickHandlers = [
  ["#today-refresh-button", () => void requestRefresh({ keepExisting: true, quiet: false })],
  [
    "#summary-view-button",
    () => {
      pageState.selectedApplication = null;
      renderCurrentView();
    },
  ],
  ["[data-care-action]", (button) => withApplication(button.dataset.careAction, runCareAction)],
  [
    "[data-browser-action]",
    (button) => void runBrowserAction(button.dataset.browserAction, button.dataset.browserTarget ?? ""),
  ],
  ["[data-care-remind]", (button) => withApplication(button.dataset.careRemind, remindApplication)],
  ["[data-care-ignore]", (button) => withApplication(button.dataset.careIgnore, ignoreApplication)],
  // Kept for controls that no view draws at present.
  ["[data-open-application]", (control) => withApplication(control.dataset.openApplication, (app) => openApplicationDetail(applicationKey(app)))],
  ["[data-open-storage-settings]", () => void openStorageSettings()],
];

function withApplication(key, act) {
  const app = findApplication(drawnReport, key);
  if (app) void act(app);
}
