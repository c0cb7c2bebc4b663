// Puts a view's markup into the document. The markup is built whole from the page state at every
// render, then morphed into the live elements, so focus, caret, scroll positions and the
// disclosures the user opened survive, and elements that did not change are left alone.
//
// Long lists are written as fragments: an empty element carrying `data-fragment` whose content is
// registered beside the markup under that key (as text, or a function giving it, called only when
// the content is needed). A key names one exact content, so an element whose key did not change is
// skipped without its content being built, parsed or compared again.
import morphdom from "./vendor/morphdom.js";
import { escapeHtml } from "./shared.js";

let fragments = new Map();

// The attributes of a fragment's element: ` data-fragment="KEY"`, with `markup` (text, or a
// function returning it) as its content.
export function fragmentAttributes(key, markup) {
  fragments.set(key, markup);
  return ` data-fragment="${escapeHtml(key)}"`;
}

function fill(element) {
  const key = element.getAttribute("data-fragment");
  if (key === null || element.firstChild !== null) return;
  const markup = fragments.get(key);
  if (markup !== undefined) element.innerHTML = typeof markup === "function" ? markup() : markup;
}

// Fragments hold fragments (a list holds its rows): filled level by level, a few levels deep.
const MAX_FRAGMENT_DEPTH = 4;

function fillAll(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  fill(node);
  for (let depth = 0; depth < MAX_FRAGMENT_DEPTH; depth += 1) {
    const empty = node.querySelectorAll("[data-fragment]:empty");
    if (empty.length === 0) break;
    for (const element of empty) fill(element);
  }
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
  // Elements are matched by id (the library's default), so a row that moves is moved, not rebuilt.
  childrenOnly: true,
  onBeforeElUpdated: beforeUpdate,
  onBeforeNodeAdded(node) {
    fillAll(node);
    return node;
  },
};

// Regions: parts of a view (a panel) written as an empty element carrying `data-region` whose
// content is registered beside the markup. When the rest of the view is the same text as last
// time, only the regions whose content changed are morphed, so a change in one panel does not walk
// the others' long lists.
let regions = new Map();
const applied = new WeakMap();

// The attributes of a region's element: ` data-region="NAME"`, with `markup` as its content.
export function regionAttributes(name, markup) {
  regions.set(name, markup);
  return ` data-region="${escapeHtml(name)}"`;
}

function fillRegions(node, contents) {
  for (const element of node.querySelectorAll("[data-region]")) {
    const content = contents.get(element.getAttribute("data-region"));
    if (content !== undefined) element.innerHTML = content;
  }
}

// The region elements of `root` whose content differs from the last applied, with their new
// content; null when one of them is not in the document any more (then the whole view is morphed).
function changedRegions(root, before, contents) {
  const changed = [];
  for (const [name, content] of contents) {
    if (before.get(name) === content) continue;
    const element = root.querySelector(`[data-region="${CSS.escape(name)}"]`);
    if (!element) return null;
    changed.push([element, content]);
  }
  for (const name of before.keys()) {
    if (!contents.has(name) || !root.querySelector(`[data-region="${CSS.escape(name)}"]`)) return null;
  }
  return changed;
}

function morphInto(element, markup) {
  const next = element.cloneNode(false);
  next.innerHTML = markup;
  morphdom(element, next, OPTIONS);
}

// Replaces what `root` shows with `markup` (and the fragments and regions registered while it
// was built).
export function applyView(root, markup) {
  const contents = regions;
  regions = new Map();
  try {
    const last = applied.get(root);
    const changed = last && last.skeleton === markup ? changedRegions(root, last.contents, contents) : null;
    if (changed) {
      for (const [element, content] of changed) morphInto(element, content);
    } else {
      const next = root.cloneNode(false);
      next.innerHTML = markup;
      fillRegions(next, contents);
      morphdom(root, next, OPTIONS);
    }
    applied.set(root, { skeleton: markup, contents });
  } catch (error) {
    applied.delete(root);
    throw error;
  } finally {
    fragments = new Map();
  }
}

// The full content of `markup` with every region and fragment filled, as a fresh build would
// show it.
export function freshView(root, markup) {
  const next = root.cloneNode(false);
  next.innerHTML = markup;
  fillRegions(next, regions);
  regions = new Map();
  fillAll(next);
  fragments = new Map();
  return next;
}
