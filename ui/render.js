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

// Regions: parts of a view (a panel, a list) written as an element carrying `data-region` whose
// content is registered beside the markup. A region's content may hold regions of its own. When
// the rest of the view is the same text as last time, only the regions whose content changed are
// morphed, the outermost of them, so a change in one list does not walk the panel's other lists or
// the other panels.
let regions = new Map();
// The region each region was written inside (an inner one is built, and registered, first).
let parents = new Map();
const applied = new WeakMap();

// Region names are the page's own words (letters, digits, "-", "_", ":", "."), so a name needs no
// escaping and the markers in a content name its regions exactly.
const REGION_NAME = /^[\w:.-]+$/;
const MARKER = ' data-region="';

// The regions each region's content held at the last render: a content that is the same text
// again (most often the very same string) holds the same regions, without being read again.
let lastInner = new Map();
let inner = new Map();

function innerRegions(name, markup) {
  const last = lastInner.get(name);
  if (last !== undefined && last.markup === markup) return last.names;
  const names = [];
  // Page texts are escaped, so a marker in `markup` is one a region inside it wrote.
  for (let at = markup.indexOf(MARKER); at >= 0; at = markup.indexOf(MARKER, at + 1)) {
    const start = at + MARKER.length;
    names.push(markup.slice(start, markup.indexOf('"', start)));
  }
  return names;
}

// The attributes of a region's element: ` data-region="NAME"`, with `markup` as its content.
export function regionAttributes(name, markup) {
  if (!REGION_NAME.test(name)) throw new Error(`A region name must be a plain word: ${name}`);
  const names = innerRegions(name, markup);
  for (const child of names) {
    if (regions.has(child) && !parents.has(child)) parents.set(child, name);
  }
  inner.set(name, { markup, names });
  regions.set(name, markup);
  return `${MARKER}${name}"`;
}

// `html`, one element, as a region: its own tag stays where it is written, its content is rendered
// on its own. Attribute values are escaped, so the first ">" ends the opening tag.
export function asRegion(name, html) {
  const trimmed = html.trim();
  const opened = trimmed.indexOf(">");
  const closing = trimmed.lastIndexOf("</");
  if (!trimmed.startsWith("<") || opened < 0 || closing <= opened) return trimmed;
  return `${trimmed.slice(0, opened)}${regionAttributes(name, trimmed.slice(opened + 1, closing))}>${trimmed.slice(closing)}`;
}

// The regions of one render: their contents, and which lies inside which.
function takeRegions() {
  const taken = { contents: regions, children: new Map(), outermost: [], same: new Map() };
  for (const name of regions.keys()) {
    const outer = parents.get(name);
    if (outer === undefined) {
      taken.outermost.push(name);
    } else {
      if (!taken.children.has(outer)) taken.children.set(outer, []);
      taken.children.get(outer).push(name);
    }
  }
  regions = new Map();
  parents = new Map();
  lastInner = inner;
  inner = new Map();
  return taken;
}

// Regions hold regions and fragments hold fragments (a panel holds lists, a list its rows): filled
// level by level, a few levels deep.
const MAX_FILL_DEPTH = 8;

// Fills the empty regions and fragments in `node` (and in what that fills).
function fillAll(node, contents) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  fillRegion(node, contents);
  fill(node);
  for (let depth = 0; depth < MAX_FILL_DEPTH; depth += 1) {
    const empty = node.querySelectorAll("[data-region]:empty, [data-fragment]:empty");
    if (empty.length === 0) break;
    let filled = false;
    for (const element of empty) {
      filled = fillRegion(element, contents) || filled;
      if (element.firstChild === null) {
        fill(element);
        filled = filled || element.firstChild !== null;
      }
    }
    if (!filled) break;
  }
}

function fillRegion(element, contents) {
  const name = element.getAttribute("data-region");
  if (name === null || element.firstChild !== null) return false;
  const content = contents.get(name);
  if (!content) return false;
  element.innerHTML = content;
  return true;
}

// A region whose content, and every region inside it, is what the live element already shows.
// Asked of a list's rows more than once a render, so each answer is kept for the render.
function unchanged(name, view, before) {
  let same = view.same.get(name);
  if (same === undefined) {
    same =
      view.contents.get(name) === before.contents.get(name) &&
      (view.children.get(name) ?? []).every((child) => unchanged(child, view, before));
    view.same.set(name, same);
  }
  return same;
}

function syncAttributes(from, to) {
  for (const { name } of [...from.attributes]) {
    if (!to.hasAttribute(name)) from.removeAttribute(name);
  }
  for (const { name, value } of to.attributes) {
    if (from.getAttribute(name) !== value) from.setAttribute(name, value);
  }
}

// Morph options for one render: regions are filled as the morph reaches them, and one whose whole
// content is unchanged is skipped (only its own attributes, written by the markup around it, are
// brought up to date).
function morphOptions(view, before) {
  return {
    // Elements are matched by id (the library's default), so a row that moves is moved, not rebuilt.
    childrenOnly: true,
    onBeforeElUpdated(from, to) {
      const name = to.getAttribute("data-region");
      if (name !== null) {
        if (before && from.getAttribute("data-region") === name && unchanged(name, view, before)) {
          syncAttributes(from, to);
          return false;
        }
        fillRegion(to, view.contents);
      }
      return beforeUpdate(from, to);
    },
    onBeforeNodeAdded(node) {
      fillAll(node, view.contents);
      return node;
    },
  };
}

// Morphs `element`'s content into `markup`.
function morphInto(element, markup, view, before) {
  const next = element.cloneNode(false);
  next.innerHTML = markup;
  morphdom(element, next, morphOptions(view, before));
}

// Morphs the outermost changed regions among `names` (all inside `scope`); false when one of them
// is not in the document (then the whole view is morphed). At the top every region is looked up,
// changed or not: a view emptied or replaced meanwhile is built whole again.
function morphChanged(scope, names, view, before, top = false) {
  const work = [];
  for (const name of names) {
    const same = unchanged(name, view, before);
    if (same && !top) continue;
    const element = scope.querySelector(`[data-region="${name}"]`);
    if (!element) return false;
    if (!same) work.push([name, element]);
  }
  for (const [name, element] of work) {
    if (view.contents.get(name) === before.contents.get(name)) {
      if (!morphChanged(element, view.children.get(name) ?? [], view, before)) return false;
    } else {
      morphInto(element, view.contents.get(name), view, before);
    }
  }
  return true;
}

// Replaces what `root` shows with `markup` (and the fragments and regions registered while it
// was built).
export function applyView(root, markup) {
  const view = takeRegions();
  try {
    const before = applied.get(root);
    const sameSkeleton = before && before.skeleton === markup && sameNames(view, before);
    if (!(sameSkeleton && morphChanged(root, view.outermost, view, before, true))) {
      const next = root.cloneNode(false);
      next.innerHTML = markup;
      morphdom(root, next, morphOptions(view, before));
    }
    applied.set(root, { skeleton: markup, contents: view.contents, children: view.children });
  } catch (error) {
    applied.delete(root);
    throw error;
  } finally {
    fragments = new Map();
  }
}

// The same regions as last time: a region that went away is in text that changed.
function sameNames(view, before) {
  if (view.contents.size !== before.contents.size) return false;
  for (const name of before.contents.keys()) if (!view.contents.has(name)) return false;
  return true;
}

// The full content of `markup` with every region and fragment filled, as a fresh build would
// show it.
export function freshView(root, markup) {
  const view = takeRegions();
  const next = root.cloneNode(false);
  next.innerHTML = markup;
  fillAll(next, view.contents);
  fragments = new Map();
  return next;
}
