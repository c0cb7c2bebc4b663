// What every view of the page shares: the page state, the native bridge, escaping, byte texts, the
// care message and the one confirmation dialog. Views import from here; app.js registers the
// refresh and render implementations so that no module imports app.js.

import { REMOVE_ICON } from "./icons.js";

// The page state for the life of the page. The mission and storage-review modules keep their own
// parts of the state in their modules.
export const pageState = {
  report: null,
  view: "quick",
  refreshInFlight: false,
  refreshTimer: null,
  careMessage: "",
  selectedApplication: null,
  confirmationOpen: false,
};

// Through the shell's bridge only. Resolves with the JSON answer; rejects with the failure text.
export function invoke(command, args = {}) {
  const bridge = window.orvaneBridge;
  if (!bridge || typeof bridge.invoke !== "function") {
    return Promise.reject("The Orvane bridge is not available.");
  }
  try {
    return Promise.resolve(bridge.invoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// Whether `value` is a JSON object (not null, not an array).
export function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// The text of a failure as it came: a string as is, an Error by its message, anything else as text.
export function failureText(failure) {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (failure && typeof failure.message === "string") return failure.message;
  return String(failure);
}

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// For element content and attribute values alike.
export function escapeHtml(value) {
  return String(value ?? "").replace(/[&<>"']/g, (ch) => ESCAPES[ch]);
}

const MIB = 1024 * 1024;
const GIB = 1024 * 1024 * 1024;

// Units of 1024 labelled MB and GB: "0 MB", "1.0 MB", "1024.0 MB", "1.00 GB".
export function byteText(bytes) {
  const value = Number(bytes) || 0;
  if (value === 0) return "0 MB";
  if (value < GIB) return `${(value / MIB).toFixed(1)} MB`;
  return `${(value / GIB).toFixed(2)} GB`;
}

// "+" for zero or more, otherwise U+2212, then the byte text of the magnitude.
export function signedByteText(bytes) {
  const value = Number(bytes) || 0;
  return `${value >= 0 ? "+" : "\u2212"}${byteText(Math.abs(value))}`;
}

// The remaining focus time for the menu bar: the report's own label when it has one.
export function flowLabel(report) {
  const focus = report?.focusPrediction ?? {};
  const label = focus.menuBarState?.minutesLabel;
  if (typeof label === "string" && label !== "") return label;
  const minutes = Math.max(0, Math.floor(Number(focus.remainingMinutes) || 0));
  if (minutes >= 60) return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, "0")}m`;
  return `${minutes}m`;
}

export function setCareMessage(text) {
  pageState.careMessage = String(text ?? "");
}

// The view renderer and the refresh procedure live in app.js, which registers them here.
let renderHandler = () => {};
let refreshHandler = async () => {};

export function setRenderHandler(handler) {
  renderHandler = handler;
}

export function setRefreshHandler(handler) {
  refreshHandler = handler;
}

// One render at a time: a render asked for while one runs (a loader or a completion that a
// render set off) follows right after it, in order, instead of running inside it.
let rendering = false;
let renderAgain = false;
const MAX_RENDERS_IN_A_ROW = 8;

// Re-renders the current view from the current report.
export function renderCurrentView() {
  if (rendering) {
    renderAgain = true;
    return;
  }
  rendering = true;
  try {
    for (let round = 0; round < MAX_RENDERS_IN_A_ROW; round += 1) {
      renderAgain = false;
      renderHandler();
      if (!renderAgain) break;
    }
  } finally {
    rendering = false;
    renderAgain = false;
  }
}

// Runs the refresh procedure; resolves when it ends (at once when one is already in flight).
export function requestRefresh({ keepExisting = false, quiet = false } = {}) {
  return refreshHandler({ keepExisting, quiet });
}

// The one modal confirmation. Resolves true only when the user chose Continue; a second request
// while one is open, Escape, or a dialog that cannot be shown answer false.
// A `destructive` question gets the destructive Continue button.
export function confirmAction(question, { destructive = false } = {}) {
  if (pageState.confirmationOpen) return Promise.resolve(false);
  pageState.confirmationOpen = true;

  const dialog = document.createElement("dialog");
  dialog.className = "action-confirmation";
  dialog.setAttribute("aria-label", "Review this action");

  const heading = document.createElement("h2");
  heading.textContent = "Review this action";
  const details = document.createElement("p");
  details.className = "confirmation-details";
  details.textContent = String(question ?? "");
  const buttons = document.createElement("div");
  buttons.className = "confirmation-buttons";
  const cancel = document.createElement("button");
  cancel.type = "button";
  cancel.className = "button secondary-button";
  cancel.textContent = "Cancel";
  cancel.autofocus = true;
  const proceed = document.createElement("button");
  proceed.type = "button";
  proceed.className = destructive ? "button danger-button" : "button primary-button";
  if (destructive) proceed.insertAdjacentHTML("afterbegin", REMOVE_ICON);
  proceed.append("Continue");
  buttons.append(cancel, proceed);
  dialog.append(heading, details, buttons);

  return new Promise((resolve) => {
    let settled = false;
    const finish = (answer) => {
      if (settled) return;
      settled = true;
      dialog.remove();
      pageState.confirmationOpen = false;
      resolve(answer);
    };
    cancel.addEventListener("click", () => dialog.close("cancel"));
    proceed.addEventListener("click", () => dialog.close("approve"));
    // Escape cancels the dialog and leaves the return value empty.
    dialog.addEventListener("close", () => finish(dialog.returnValue === "approve"));
    document.body.append(dialog);
    try {
      dialog.returnValue = "";
      dialog.showModal();
      cancel.focus();
    } catch {
      finish(false);
    }
  });
}
