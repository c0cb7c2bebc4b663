// State shared by the recovery-check and large-file panels: the one status line they both write,
// and the flags that keep a check and a scan or move from running at the same time.

export const storageShared = {
  // a scan or a move to Trash is in progress
  busy: false,
  // "scan" or "move" while busy
  busyKind: null,
  // a recovery check is in progress
  checkRunning: false,
  // which of the check's three samples is being taken (1–3), 0 before the first word of it
  checkSample: 0,
  // the status line of the large-file panel
  status: "",
};

export function setStorageStatus(text) {
  storageShared.status = String(text ?? "");
}
