// The recovery-check panel ("Find what is slowing your Mac"). Owned by the missions/storage-review
// work; the Today view places the panel and the care action flow awaits runRecoveryCheck().

export function recoveryCheckPanelHtml() {
  return "";
}

export function attachRecoveryCheckListeners(root, rerender) {
  void root;
  void rerender;
}

// Runs one recovery check and re-renders while it runs. Resolves when it ends, also when it failed;
// when a check is already running it starts nothing and resolves at once.
export async function runRecoveryCheck(rerender) {
  void rerender;
}
