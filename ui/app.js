// The page entry: finds the root, listens to the native events and the window, and keeps the
// Today report fresh with one refresh at a time and a 60-second quiet timer while the window is
// in use. Nothing is fetched at load; the first focus or show event asks for the first report.

import { largeFileChangeHandlers, largeFileClickHandlers, largeFileToggleHandlers, showScanProgress } from "./large_files.js";
import { closeOpenPreview, missionClickHandlers, refreshStaleMission } from "./missions.js";
import { quickClickHandlers, renderQuick } from "./quick_view.js";
import { recoveryClickHandlers, showCheckProgress } from "./recovery_check.js";
import { showError, showLoading } from "./screens.js";
import {
  failureText,
  flowLabel,
  invoke,
  isObject,
  pageState,
  renderCurrentView as requestRender,
  setCareMessage,
  setRefreshHandler,
  setRenderHandler,
} from "./shared.js";
import { todayClickHandlers, renderToday } from "./today_view.js";
import { chooseHistoryRange, historyKeyHandler, historyPointerHandler, historyState, loadHistory } from "./history_chart.js";
import { applyView } from "./render.js";
import { installViewState, restoreViewState } from "./view_state.js";
import {
  loadSettings,
  noteSettingsInput,
  settingsClickHandlers,
  settingsState,
  settingsViewHtml,
  submitSettings,
} from "./settings_view.js";

const REFRESH_INTERVAL_MS = 60_000;
const MISSED_CHECK = "The last live check missed. Orvane will try again when reopened or refreshed.";
const UNREADABLE_REPORT = "Orvane received a report it could not read.";
const UNDRAWABLE_REPORT = "Orvane could not show the latest report.";

const root = document.getElementById("app");
if (!root) throw new Error("Orvane root element is missing.");
installViewState(root);

function renderCurrentView() {
  if (pageState.view === "settings") {
    applyView(root, settingsViewHtml());
    restoreViewState(root);
    return;
  }
  if (!pageState.report) return;
  // The Today view's chart asks for its rows the first time it is drawn.
  if (pageState.view === "today" && !historyState.loaded) void loadHistory(requestRender);
  try {
    if (pageState.view === "today") renderToday(root, pageState.report);
    else renderQuick(root, pageState.report);
    restoreViewState(root);
  } catch (error) {
    // Whatever the report held, the page never stays on a half-drawn or loading screen.
    console.warn(error);
    pageState.report = null;
    showError(root, UNDRAWABLE_REPORT);
  }
}

const DOMAIN_KEYS = ["applicationHealth", "memoryHealth", "processorHealth", "browserHealth"];
const TEXT_KEYS = ["healthState", "primaryExplanation", "primaryRecommendation"];

// Whether the answer has every part the views read, each of the kind they read it as.
function isReport(value) {
  if (!isObject(value)) return false;
  if (typeof value.systemScore !== "number" || !Number.isFinite(value.systemScore)) return false;
  if (!TEXT_KEYS.every((key) => typeof value[key] === "string")) return false;
  if (!DOMAIN_KEYS.every((key) => isObject(value[key]))) return false;
  if (!isObject(value.focusPrediction)) return false;
  const apps = value.topApplications;
  return Array.isArray(apps) && apps.every(isObject);
}

// The newest report the app measured before this window started, as JSON text: drawn at once
// (with its measurement time), and measured again behind it by the first refresh.
function takeLastReport() {
  const text = window[Symbol.for("orvane.lastReport")];
  if (typeof text !== "string") return;
  let report;
  try {
    report = JSON.parse(text);
  } catch {
    return;
  }
  if (isReport(report)) pageState.report = report;
}

async function refresh({ keepExisting = false, quiet = false } = {}) {
  // A trigger during a refresh is dropped, not queued.
  if (pageState.refreshInFlight) return;
  pageState.refreshInFlight = true;
  try {
    if (keepExisting && !quiet && pageState.report) requestRender();
    else if (!keepExisting && !quiet) showLoading(root);

    let report;
    try {
      report = await invoke("get_today_orvane", {});
      if (!isReport(report)) throw UNREADABLE_REPORT;
    } catch (failure) {
      if (quiet && pageState.report) {
        setCareMessage(MISSED_CHECK);
        requestRender();
      } else {
        showError(root, failureText(failure));
      }
      return;
    }

    pageState.report = report;
    requestRender();
    if (pageState.report !== report) return;
    if (quiet) void refreshStaleMission(requestRender);
    // The day's story and the user's settings follow the report; each draws again when it comes.
    if (pageState.view === "today") void loadHistory(requestRender);
    if (settingsState.values === null) void loadSettings(requestRender);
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
  if (view === "today") void loadHistory(requestRender);
  if (!pageState.report) {
    activate();
    return;
  }
  requestRender();
  startTimer();
  refresh({ keepExisting: true, quiet: true });
}

takeLastReport();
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
  bridge.listen("orvane-scan-progress", () => void showScanProgress(requestRender));
  bridge.listen("orvane-check-progress", () => void showCheckProgress(requestRender));
}

// The controls of every view are served here, by one listener per kind of event on the root, so
// a render that keeps an element keeps it working without attaching anything again.
const clickHandlers = [
  ["#retry-button", () => void refresh({ keepExisting: false, quiet: false })],
  ...todayClickHandlers,
  ...quickClickHandlers,
  ...settingsClickHandlers(requestRender),
  ...recoveryClickHandlers(requestRender),
  ...largeFileClickHandlers(requestRender),
  ...missionClickHandlers(requestRender),
];
const changeHandlers = [
  ["#settings-form", (form, event) => noteSettingsInput(event.target)],
  ...largeFileChangeHandlers(requestRender),
  ['input[name="history-range"]', (input) => chooseHistoryRange(input.value, requestRender)],
];
const toggleHandlers = largeFileToggleHandlers();

function dispatch(handlers, event) {
  if (!(event.target instanceof Element)) return;
  for (const [selector, handler] of handlers) {
    const element = event.target.closest(selector);
    if (!element || !root.contains(element)) continue;
    if (element.disabled === true) return;
    handler(element, event);
    return;
  }
}

root.addEventListener("click", (event) => dispatch(clickHandlers, event));
root.addEventListener("input", (event) => noteSettingsInput(event.target));
root.addEventListener("submit", (event) => {
  if (!(event.target instanceof HTMLFormElement) || event.target.id !== "settings-form") return;
  event.preventDefault();
  void submitSettings(event.target, requestRender);
});
root.addEventListener("change", (event) => dispatch(changeHandlers, event));
// The history chart is read point by point with the keys while focused, or under the pointer.
root.addEventListener("keydown", (event) => {
  const plot = event.target instanceof Element ? event.target.closest(".history-plot") : null;
  if (plot && !event.altKey && !event.ctrlKey && !event.metaKey) historyKeyHandler(plot, event, requestRender);
});
root.addEventListener("pointermove", (event) => {
  const plot = event.target instanceof Element ? event.target.closest(".history-plot") : null;
  if (plot) historyPointerHandler(plot, event, pageState.report, requestRender);
});
// "toggle" does not bubble; the root hears it while it is captured on the way down.
root.addEventListener("toggle", (event) => {
  if (event.target instanceof HTMLDetailsElement) {
    if (event.target.open) lastOpened = event.target;
    if (event.target.matches("#smaller-files")) dispatch(toggleHandlers, event);
  }
}, true);

// The disclosure the user opened last, closed first by Escape.
let lastOpened = null;

// Escape closes the innermost open disclosure around the focus, else the one opened last, else an
// open preview; with nothing open it does nothing. F5 and Ctrl+R refresh as the refresh button does.
function closeWithEscape() {
  const focused = document.activeElement instanceof Element ? document.activeElement : null;
  const around = focused?.closest("details[open]");
  const details = around && root.contains(around) ? around : lastOpened?.isConnected && lastOpened.open ? lastOpened : null;
  if (details) {
    details.open = false;
    details.querySelector("summary")?.focus();
    return true;
  }
  return closeOpenPreview(requestRender);
}

document.addEventListener("keydown", (event) => {
  if (event.defaultPrevented || event.altKey || event.metaKey) return;
  const refreshKey = event.key === "F5" || (event.ctrlKey && !event.shiftKey && (event.key === "r" || event.key === "R"));
  if (refreshKey) {
    event.preventDefault();
    // Behind an open confirmation nothing is refreshed: the dialog keeps the page still.
    if (!pageState.confirmationOpen) {
      startTimer();
      void refresh({ keepExisting: true, quiet: false });
    }
    return;
  }
  // An open dialog handles its own Escape.
  if (event.key === "Escape" && !event.ctrlKey && !pageState.confirmationOpen) {
    if (closeWithEscape()) event.preventDefault();
  }
});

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
