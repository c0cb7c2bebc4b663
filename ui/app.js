// The page entry: finds the root, listens to the native events and the window, and keeps the
// Today report fresh with one refresh at a time and a 60-second quiet timer while the window is
// in use. Nothing is fetched at load; the first focus or show event asks for the first report.

import { renderQuick } from "./quick_view.js";
import { showError, showLoading } from "./screens.js";
import {
  failureText,
  flowLabel,
  invoke,
  pageState,
  setCareMessage,
  setRefreshHandler,
  setRenderHandler,
} from "./shared.js";
import { renderToday } from "./today_view.js";
import { historyState, loadHistory } from "./history_chart.js";
import { attachSettingsListeners, loadSettings, settingsState, settingsViewHtml } from "./settings_view.js";

const REFRESH_INTERVAL_MS = 60_000;
const MISSED_CHECK = "The last live check missed. Orvane will try again when reopened or refreshed.";

const root = document.getElementById("app");
if (!root) throw new Error("Orvane root element is missing.");

function renderCurrentView() {
  if (pageState.view === "settings") {
    root.innerHTML = settingsViewHtml();
    attachSettingsListeners(root, renderCurrentView);
    return;
  }
  if (!pageState.report) return;
  // The Today view's chart asks for its rows the first time it is drawn.
  if (pageState.view === "today" && !historyState.loaded) loadHistory(renderCurrentView);
  if (pageState.view === "today") renderToday(root, pageState.report);
  else renderQuick(root, pageState.report);
}

function isReport(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

async function refresh({ keepExisting = false, quiet = false } = {}) {
  // A trigger during a refresh is dropped, not queued.
  if (pageState.refreshInFlight) return;
  pageState.refreshInFlight = true;
  try {
    if (keepExisting && !quiet && pageState.report) renderCurrentView();
    else if (!keepExisting && !quiet) showLoading(root);

    let report;
    try {
      report = await invoke("get_today_orvane", {});
      if (!isReport(report)) throw "Orvane received an unreadable report.";
    } catch (failure) {
      if (quiet && pageState.report) {
        setCareMessage(MISSED_CHECK);
        renderCurrentView();
      } else {
        showError(root, failureText(failure), () => refresh({ keepExisting: false, quiet: false }));
      }
      return;
    }

    pageState.report = report;
    renderCurrentView();
    // The day's story and the user's settings follow the report; each draws again when it comes.
    if (pageState.view === "today") loadHistory(renderCurrentView);
    if (settingsState.values === null) loadSettings(renderCurrentView);
    invoke("update_tray_score", {
      systemScore: report.systemScore,
      healthState: report.healthState,
      flowRemainingLabel: flowLabel(report),
    }).catch(() => {});
  } finally {
    pageState.refreshInFlight = false;
  }
}

function startTimer() {
  if (pageState.refreshTimer !== null) return;
  pageState.refreshTimer = window.setInterval(
    () => refresh({ keepExisting: true, quiet: true }),
    REFRESH_INTERVAL_MS,
  );
}

function stopTimer() {
  if (pageState.refreshTimer === null) return;
  window.clearInterval(pageState.refreshTimer);
  pageState.refreshTimer = null;
}

// The first activation shows the loading screen; later ones refresh silently.
function activate() {
  startTimer();
  const hasReport = pageState.report !== null;
  refresh({ keepExisting: hasReport, quiet: hasReport });
}

function show(view) {
  pageState.view = view;
  if (view === "today") loadHistory(renderCurrentView);
  if (!pageState.report) {
    activate();
    return;
  }
  renderCurrentView();
  startTimer();
  refresh({ keepExisting: true, quiet: true });
}

setRenderHandler(renderCurrentView);
setRefreshHandler(refresh);

const bridge = window.orvaneBridge;
if (bridge && typeof bridge.listen === "function") {
  bridge.listen("orvane-refresh", () => {
    startTimer();
    refresh({ keepExisting: true, quiet: false });
  });
  bridge.listen("orvane-show-today", () => show("today"));
  bridge.listen("orvane-show-quick-checkin", () => show("quick"));
}

window.addEventListener("focus", () => {
  if (!document.hidden) activate();
});
window.addEventListener("blur", stopTimer);
document.addEventListener("visibilitychange", () => {
  if (document.hidden) stopTimer();
  else activate();
});
window.addEventListener("pagehide", stopTimer);
window.addEventListener("beforeunload", stopTimer);
