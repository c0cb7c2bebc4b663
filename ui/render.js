// Puts a view's markup into the document. The markup is built whole from the page state at every
// render, then morphed into the live elements, so focus, caret, scroll positions and the
// disclosures the user opened survive, and elements that did not change are left alone.
//
// Long lists are written as fragments: an empty element carrying `data-fragment` whose content is
// registered beside the markup under that key. A key names one exact content, so an element whose
// key did not change is skipped without parsing its content again.
import morphdom from "./vendor/morphdom.js";
import { escapeHtml } from "./shared.js";

let fragments = new Map();

// The attributes of a fragment's element: ` data-fragment="KEY"`, with `markup` as its content.
export function fragmentAttributes(key, markup) {
  fragments.set(key, markup);
  return ` data-fragment="${escapeHtml(key)}"`;
}

function fill(element) {
  const key = element.getAttribute("data-fragment");
  if (key === null || element.firstChild !== null) return;
  const markup = fragments.get(key);
  if (markup !== undefined) element.innerHTML = markup;
}

function fillAll(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  fill(node);
  for (const element of node.querySelectorAll("[data-fragment]")) fill(element);
}

// Elements are matched by `data-key`, else by id, so a row that moves is moved, not rebuilt.
function nodeKey(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return undefined;
  return node.getAttribute("data-key") || node.id || undefined;
}

function beforeUpdate(from, to) {
  const key = to.getAttribute("data-fragment");
  if (key !== null) {
    if (from.getAttribute("data-fragment") === key) return false;
    fill(to);
  }
  // A disclosure the page does not track keeps whatever the user made of it.
  if (from.tagName === "DETAILS" && to.tagName === "DETAILS" && !to.hasAttribute("data-open-tracked")) {
    to.open = from.open;
  }
  return true;
}

const OPTIONS = {
  childrenOnly: true,
  getNodeKey: nodeKey,
  onBeforeElUpdated: beforeUpdate,
  onBeforeNodeAdded(node) {
    fillAll(node);
    return node;
  },
};

// Replaces what `root` shows with `markup` (and the fragments registered while it was built).
export function applyView(root, markup) {
  const next = root.cloneNode(false);
  next.innerHTML = markup;
  try {
    morphdom(root, next, OPTIONS);
  } finally {
    fragments = new Map();
  }
}

// The full content of `markup` with every fragment filled, as a fresh build would show it.
export function freshView(root, markup) {
  const next = root.cloneNode(false);
  next.innerHTML = markup;
  fillAll(next);
  fragments = new Map();
  return next;
}
