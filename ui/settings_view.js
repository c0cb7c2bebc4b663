// The settings view, opened from the Quick check-in's gear: the greeting's name, which
// notifications come, the background check, start at login, and clearing the history. The native
// side checks every value and answers a bad one with its sentence, which is shown as it comes.

import { clearHistoryRows } from "./history_chart.js";
import { BATTERY_FLOOR_PERCENT, SAMPLE_MINUTES } from "./native_limits.js";
import { givenName } from "./platform.js";
import { confirmAction, escapeHtml, failureText, invoke, pageState } from "./shared.js";

function intervalLabel(minutes) {
  if (minutes === 0) return "Off";
  if (minutes === 60) return "Every hour";
  return `Every ${minutes} minutes`;
}

const INTERVALS = SAMPLE_MINUTES.map((minutes) => ({ minutes, label: intervalLabel(minutes) }));

const NOTIFICATIONS = [
  { key: "notifyCritical", label: "When the computer needs immediate attention" },
  { key: "notifyLowSpace", label: "When free space runs low" },
  { key: "notifyFocus", label: "When focus time runs short during the working day" },
];

const CLEAR_QUESTION =
  "Orvane will remove every stored score from its history on this computer. The chart starts again with the next check. Continue?";

// `values`: the settings in force (null until loaded); `draft`: what the form shows, kept across
// renders so typing is never lost; `returnTo`: the view the back button goes to.
export const settingsState = {
  values: null,
  draft: null,
  loading: false,
  busy: false,
  message: "",
  error: "",
  returnTo: "quick",
};

// The name the user chose for the greeting; empty when none (the account's name is used then).
export function chosenGreetingName() {
  const chosen = settingsState.values?.greetingName;
  return typeof chosen === "string" ? chosen.trim() : "";
}

// Reads the stored settings once per call; `onDone` runs after the state changed.
export async function loadSettings(onDone = () => {}) {
  if (settingsState.loading) return;
  settingsState.loading = true;
  try {
    const values = await invoke("get_settings", {});
    if (values && typeof values === "object" && !Array.isArray(values)) {
      settingsState.values = values;
      if (!settingsState.draft) settingsState.draft = { ...values };
    }
  } catch (failure) {
    settingsState.error = failureText(failure);
  } finally {
    settingsState.loading = false;
  }
  onDone();
}

// Opens the view from `from` ("quick" or "today") and draws it.
export function openSettings(from, render) {
  settingsState.returnTo = from === "today" ? "today" : "quick";
  settingsState.message = "";
  settingsState.error = "";
  settingsState.draft = settingsState.values ? { ...settingsState.values } : null;
  pageState.view = "settings";
  render();
  loadSettings(() => {
    settingsState.draft = settingsState.values ? { ...settingsState.values } : settingsState.draft;
    render();
  });
}

export function settingsViewHtml() {
  const draft = settingsState.draft;
  const status = settingsState.error
    ? `<p class="settings-error" role="alert">${escapeHtml(settingsState.error)}</p>`
    : settingsState.message
      ? `<p class="settings-message" role="status">${escapeHtml(settingsState.message)}</p>`
      : "";
  const form = draft
    ? formHtml(draft)
    : `<p class="settings-loading">${settingsState.loading ? "Loading your settings\u2026" : ""}</p>`;
  return `<main class="settings-shell" aria-labelledby="settings-heading">
    <section class="settings-card">
      <header class="settings-head">
        <button type="button" id="settings-back-button" class="button secondary-button">\u2039 Back</button>
        <h1 id="settings-heading">Settings</h1>
      </header>
      ${status}
      ${form}
    </section>
  </main>`;
}

function formHtml(draft) {
  const disabled = settingsState.busy ? " disabled" : "";
  const checked = (value) => (value ? " checked" : "");
  const notifications = NOTIFICATIONS.map(
    ({ key, label }) => `<label class="settings-check">
      <input type="checkbox" name="${key}"${checked(draft[key] === true)}${disabled} />
      <span>${escapeHtml(label)}</span>
    </label>`,
  ).join("");
  const intervals = INTERVALS.map(
    ({ minutes, label }) =>
      `<option value="${minutes}"${draft.sampleMinutes === minutes ? " selected" : ""}>${escapeHtml(label)}</option>`,
  ).join("");
  const placeholder = givenName || "Your name";
  return `<form class="settings-form" id="settings-form" novalidate>
    <label class="settings-field">
      <span class="settings-label">Name in the greeting</span>
      <input type="text" name="greetingName" value="${escapeHtml(draft.greetingName ?? "")}" placeholder="${escapeHtml(placeholder)}" autocomplete="off"${disabled} />
      <span class="settings-hint">Leave it empty to use your account's name.</span>
    </label>
    <fieldset class="settings-group">
      <legend>Notifications</legend>
      ${notifications}
    </fieldset>
    <label class="settings-field">
      <span class="settings-label">Background check</span>
      <select name="sampleMinutes"${disabled}>${intervals}</select>
      <span class="settings-hint">How often Orvane notes your score while its window is closed. Never on a battery below ${BATTERY_FLOOR_PERCENT}%.</span>
    </label>
    <label class="settings-check">
      <input type="checkbox" name="startAtLogin"${checked(draft.startAtLogin === true)}${disabled} />
      <span>Start Orvane at login, with only its status item</span>
    </label>
    <div class="settings-actions">
      <button type="submit" id="settings-save-button" class="button primary-button"${disabled}>Save</button>
      <button type="button" id="clear-history-button" class="button secondary-button"${disabled}>Clear history</button>
    </div>
  </form>`;
}

// What the form holds now, as the native side reads it.
function readForm(form) {
  const draft = { ...settingsState.draft };
  draft.greetingName = form.elements.greetingName.value;
  for (const { key } of NOTIFICATIONS) draft[key] = form.elements[key].checked;
  draft.sampleMinutes = Number(form.elements.sampleMinutes.value);
  draft.startAtLogin = form.elements.startAtLogin.checked;
  return draft;
}

// Click handlers of the view, [selector, handler(element, event)], for the page's one listener.
export function settingsClickHandlers(render) {
  return [
    ["#settings-button", () => openSettings("quick", render)],
    [
      "#settings-back-button",
      () => {
        pageState.view = settingsState.returnTo;
        render();
      },
    ],
    ["#clear-history-button", () => void clearHistory(render)],
  ];
}

// Every edit of the form is kept in the draft, so a render never loses it.
export function noteSettingsInput(target) {
  const form = target instanceof Element ? target.closest("#settings-form") : null;
  if (form) settingsState.draft = readForm(form);
}

// The form's submit (Save, or Enter in the name field).
export async function submitSettings(form, render) {
  if (settingsState.busy) return;
  settingsState.draft = readForm(form);
  settingsState.busy = true;
  settingsState.message = "";
  settingsState.error = "";
  render();
  try {
    const values = await invoke("set_settings", { settings: settingsState.draft });
    if (values && typeof values === "object" && !Array.isArray(values)) {
      settingsState.values = values;
      settingsState.draft = { ...values };
    }
    settingsState.message = "Settings saved.";
  } catch (failure) {
    settingsState.error = failureText(failure);
  } finally {
    settingsState.busy = false;
  }
  render();
}

async function clearHistory(render) {
  if (settingsState.busy) return;
  if (!(await confirmAction(CLEAR_QUESTION, { destructive: true }))) return;
  settingsState.busy = true;
  settingsState.message = "";
  settingsState.error = "";
  render();
  try {
    await invoke("clear_history", {});
    clearHistoryRows();
    settingsState.message = "History cleared.";
  } catch (failure) {
    settingsState.error = failureText(failure);
  } finally {
    settingsState.busy = false;
  }
  render();
}
