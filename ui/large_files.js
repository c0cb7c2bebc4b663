// The large-file review panel ("Find large files and AI archives"). Owned by the
// missions/storage-review work; the Today view only places the panel.

export function largeFilePanelHtml() {
  return "";
}

export function attachLargeFileListeners(root, rerender) {
  void root;
  void rerender;
}
