// The long steps of the page (a file scan or move, the three-sample check, a care action, a
// mission run) and which controls each one holds back. A held-back control is disabled and its
// `title` says why, so nobody starts a second long step on top of the first.
import { storageShared } from "./storage_status.js";

export const longWork = {
  // a care action flow (measure, act, measure) is under way
  careFlow: false,
  // how many mission runs are outstanding
  missionRuns: 0,
};

const WAIT_SCAN = "Wait until the file scan ends.";
const WAIT_MOVE = "Wait until the move to Trash ends.";
const WAIT_CHECK = "Wait until the three measurements end.";
const WAIT_CARE = "Wait until the care action ends.";
const WAIT_CLEANING = "Wait until the cleaning ends.";

function storageReason() {
  if (!storageShared.busy) return "";
  return storageShared.busyKind === "move" ? WAIT_MOVE : WAIT_SCAN;
}

function firstReason(...reasons) {
  return reasons.find((reason) => reason !== "") ?? "";
}

// Why the recovery check cannot start now, or "".
export function checkHeldBack() {
  return firstReason(storageReason(), longWork.careFlow ? WAIT_CARE : "");
}

// Why a scan cannot start now, or "" (a running scan shows in its own button).
export function scanHeldBack() {
  return firstReason(
    storageShared.checkRunning ? WAIT_CHECK : "",
    longWork.careFlow ? WAIT_CARE : "",
    storageShared.busyKind === "move" ? WAIT_MOVE : "",
  );
}

// Why a care action cannot start now, or "".
export function careHeldBack() {
  return firstReason(longWork.careFlow ? WAIT_CARE : "", storageShared.checkRunning ? WAIT_CHECK : "");
}

// Why a mission action cannot run now, or "".
export function missionRunHeldBack() {
  return longWork.missionRuns > 0 ? WAIT_CLEANING : "";
}

// ` disabled title="…"` for a control held back by `reason`, ` disabled` when only `disabled`.
export function heldBackAttributes(reason, disabled = false, escape = (text) => text) {
  if (reason !== "") return ` disabled title="${escape(reason)}"`;
  return disabled ? " disabled" : "";
}
