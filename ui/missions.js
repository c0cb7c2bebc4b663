// The Missions view: the day's top storage-care mission inside the Today view's recovery-plan
// panel. Owned by the missions/storage-review work; the Today view only calls these exports.

// Markup of the mission card, or of its loading or error panel, when the recovery-plan panel should
// show one of them (not snoozed, and a mission with actions or an open detail panel, or loading, or
// a failed load). An empty string lets the Today view choose care tasks or its other panels.
export function missionPanelHtml() {
  return "";
}

// Attaches the listeners of whatever missionPanelHtml() drew inside `root`. `rerender` renders the
// Today view again from the current report.
export function attachMissionListeners(root, rerender) {
  void root;
  void rerender;
}

// Called after every render of the Today view: loads the top mission once if it is not loaded.
export function loadTopMissionIfNeeded(rerender) {
  void rerender;
}
