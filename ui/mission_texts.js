// Fixed texts of the storage mission card: per-action wording, safety words and statuses. The
// native side sends titles and descriptions, but the three known actions are worded here so the
// card reads the same whatever the provider's phrasing.

const ACTION_TEXTS = {
  "empty-trash": {
    label: "Trash",
    title: null,
    whatItIs: "Items already placed in Trash.",
    whatWillHappen: "Items already in Trash will be permanently removed.",
    runLabel: "Empty now",
  },
  "delete-downloaded-installers": {
    label: "Old installers",
    title: "Remove old installers",
    whatItIs: "Old app installers that are usually only needed once.",
    whatWillHappen:
      "Old installer files in Downloads will be removed. Installed apps and documents stay where they are.",
    runLabel: "Remove now",
  },
  "clear-obsolete-caches": {
    label: "Temporary files",
    title: "Clean temporary files",
    whatItIs: "Temporary files your applications can recreate automatically.",
    whatWillHappen: "Temporary files from applications that no longer need them will be removed.",
    runLabel: "Clean now",
  },
};

const SAFETY_SENTENCES = {
  "Very safe": "These files are already discarded or can be removed without touching personal work.",
  Safe: "Nothing personal will be removed. Some apps may rebuild files later if they need them.",
  "Needs review": "Review the details before cleaning.",
};

// The provider's own action identifier: the text after the last colon.
export function actionKey(actionId) {
  const id = String(actionId ?? "");
  const colon = id.lastIndexOf(":");
  return colon < 0 ? id : id.slice(colon + 1);
}

function textsFor(action) {
  return ACTION_TEXTS[actionKey(action?.id)] ?? null;
}

export function actionLabel(action) {
  return textsFor(action)?.label ?? "Mission";
}

export function actionTitle(action) {
  return textsFor(action)?.title ?? String(action?.title ?? "");
}

export function actionWhatItIs(action) {
  return textsFor(action)?.whatItIs ?? String(action?.description ?? "");
}

export function actionWhatWillHappen(action) {
  return textsFor(action)?.whatWillHappen ?? String(action?.description ?? "");
}

export function actionWhatYoullNotice(action) {
  if (actionKey(action?.id) === "clear-obsolete-caches") {
    return "Applications may open slightly slower the first time after cleaning.";
  }
  const interruption = String(action?.interruption ?? "");
  return interruption === "None" ? "Nothing should interrupt your work." : interruption;
}

export function runButtonLabel(action, status) {
  if (status === "Running") return "Cleaning...";
  if (status === "Completed") return "Done";
  return textsFor(action)?.runLabel ?? "Clean now";
}

// "high" is tested before "medium", so "medium-high" reads as very safe.
export function safetyOf(confidence) {
  const text = String(confidence ?? "").toLowerCase();
  const word = text.includes("high") ? "Very safe" : text.includes("medium") ? "Safe" : "Needs review";
  const className = word === "Very safe" ? "very-safe" : word === "Safe" ? "safe" : "needs-review";
  return { word, className, sentence: SAFETY_SENTENCES[word] };
}

export function actionStatus(action, overrides) {
  const override = overrides.get(String(action?.id ?? ""));
  if (override) return override;
  const status = String(action?.status ?? "");
  return status === "" ? "Ready" : status;
}

export function missionStatus(mission, overrides) {
  const statuses = (mission?.actions ?? []).map((action) => actionStatus(action, overrides));
  for (const word of ["Running", "Completed", "Deferred"]) {
    if (statuses.includes(word)) return word;
  }
  const status = String(mission?.status ?? "");
  return status === "" ? "Ready" : status;
}
