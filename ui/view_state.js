// What the window looks like (its view, how far it is scrolled, which disclosures are open) and
// what the user found in it (the file review's scan and selection, the last checks, the status
// line), handed to the app before a hidden window's process ends and given back to the next
// window, so the user finds it as they left it. While a confirmation is open the page says it is
// busy, and the window stays.

import { reviewSnapshot, restoreReview } from "./large_files.js";
import { checkSnapshot, restoreCheck } from "./recovery_check.js";
import { pageState } from "./shared.js";
import { setStorageStatus, storageShared } from "./storage_status.js";

const VIEWS = new Set(["today", "quick", "settings"]);
const MAX_DISCLOSURES = 256;
// The app keeps at most 4 MiB of it; a scan that would not fit is left out, the rest is kept.
const MAX_STATE_CHARS = 3 * 1024 * 1024;

function disclosures(root) {
  return [...root.querySelectorAll("details")];
}

function currentState(root) {
  if (pageState.confirmationOpen) return { busy: true };
  const open = [];
  disclosures(root).forEach((details, index) => {
    if (details.open && open.length < MAX_DISCLOSURES) open.push(index);
  });
  const state = {
    view: pageState.view,
    scrollY: Math.round(window.scrollY),
    open,
    review: reviewSnapshot(),
    check: checkSnapshot(),
    status: storageShared.status,
  };
  if (JSON.stringify(state).length > MAX_STATE_CHARS) state.review = null;
  return state;
}

// The state the app handed back, checked: it came from outside the page.
function restoredState() {
  const state = window[Symbol.for("orvane.restoredView")];
  if (state === null || typeof state !== "object" || !VIEWS.has(state.view)) return null;
  const scrollY = Number.isFinite(state.scrollY) && state.scrollY > 0 ? state.scrollY : 0;
  const open = Array.isArray(state.open)
    ? state.open.filter((index) => Number.isInteger(index) && index >= 0).slice(0, MAX_DISCLOSURES)
    : [];
  return { view: state.view, scrollY, open, review: state.review, check: state.check, status: state.status };
}

let pending = null;
let disclosuresOpened = false;

// Lets the app read the state, and takes the state of the last window: its view becomes the page's.
export function installViewState(root) {
  const key = Symbol.for("orvane.viewState");
  if (!Object.prototype.hasOwnProperty.call(window, key)) {
    Object.defineProperty(window, key, { value: () => currentState(root) });
  }
  pending = restoredState();
  if (pending) {
    pageState.view = pending.view;
    restoreReview(pending.review);
    restoreCheck(pending.check);
    if (typeof pending.status === "string") setStorageStatus(pending.status.slice(0, 2000));
  }
  // Once the user moves, their place wins over the old one.
  const giveUp = () => {
    pending = null;
  };
  for (const name of ["wheel", "keydown", "pointerdown", "touchstart"]) {
    window.addEventListener(name, giveUp, { capture: true, passive: true });
  }
}

// After each render: opens the disclosures of the last window once its view is drawn, and scrolls
// back to its place as soon as the page is tall enough (the history comes a little later).
export function restoreViewState(root) {
  if (!pending) return;
  if (pageState.view !== pending.view) {
    pending = null;
    return;
  }
  if (!disclosuresOpened) {
    const all = disclosures(root);
    for (const index of pending.open) if (all[index]) all[index].open = true;
    disclosuresOpened = true;
  }
  window.scrollTo(0, pending.scrollY);
  if (Math.abs(window.scrollY - pending.scrollY) <= 1) pending = null;
}
