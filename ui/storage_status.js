// State shared by the recovery-check and large-file panels: the one status line they both write,
// and the two flags that keep a check and a scan or move from running at the same time.

export const storageShared = {
  // a scan or a move to Trash is in progress
  busy: false,
  // a recovery check is in progress
  checkRunning: false,
  // the status line of the large-file panel
  status: "",
};

export function setStorageStatus(text) {
  storageShared.status = String(text ?? "");
}
