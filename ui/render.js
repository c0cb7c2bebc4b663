// Puts a view's markup into the document. The markup is built whole from the page state at every
// render, then morphed into the live elements, so focus, caret, scroll positions and the
// disclosures the user opened survive, and elements that did not change are left alone.
import morphdom from "./vendor/morphdom.js";

// A disclosure the page does not track keeps whatever the user made of it.
function keepDisclosure(from, to) {
  if (from.tagName === "DETAILS" && to.tagName === "DETAILS" && !to.hasAttribute("data-open-tracked")) {
    to.open = from.open;
  }
}

// Elements are matched by id, and a region by its name, so a row or a region that moves is moved,
// not rebuilt from whatever element happens to stand in its place.
function nodeKey(node) {
  return node.id || (node.nodeType === Node.ELEMENT_NODE ? node.getAttribute("data-region") : null) || undefined;
}

// Regions: parts of a view (a panel, a list, a row) written as an element carrying `data-region`
// whose content is registered beside the markup. A region's content may hold regions of its own.
// When the rest of the view is the same text as last time, only the regions whose content changed
// are morphed, the outermost of them, so a change in one list does not walk the panel's other
// lists or the other panels, and a long list whose text is the same is not walked at all.

// The regions written since the last render: each one's content, the regions each content holds
// (only contents that hold some are listed), and whether a name was written twice (its elements
// cannot be told apart, so that view is morphed whole and each of them filled by its name, as a
// fresh build would).
function nothingWritten() {
  return { contents: new Map(), inner: new Map(), repeated: false };
}

// Everything the renderer keeps between calls: what is written for the next render, the same of
// the last render (a content that is the same text again, most often the very same string, holds
// the same regions without being read again), and what each root was last given.
function freshState() {
  return { written: nothingWritten(), last: nothingWritten(), applied: new WeakMap() };
}

const renderState = freshState();

// Forgets every region written and every view applied: the next render of each root morphs it
// whole, as the first one did.
export function resetRenderer() {
  Object.assign(renderState, freshState());
}

// Region names are the page's own words (letters, digits, "-", "_", ":", "."), so a name needs no
// escaping and the markers in a content name its regions exactly.
const REGION_NAME = /^[\w:.-]+$/;
const MARKER = ' data-region="';

const NO_REGIONS = Object.freeze([]);

function innerRegions(name, markup) {
  const { last } = renderState;
  if (last.contents.get(name) === markup) return last.inner.get(name) ?? NO_REGIONS;
  const names = [];
  // Page texts are escaped, so a marker in `markup` is one a region inside it wrote.
  for (let at = markup.indexOf(MARKER); at >= 0; at = markup.indexOf(MARKER, at + 1)) {
    const start = at + MARKER.length;
    names.push(markup.slice(start, markup.indexOf('"', start)));
  }
  return names;
}

// Registers `markup` as the content of the region `name`, whose element carries
// `regionMarker(name)`.
export function writeRegion(name, markup) {
  if (!REGION_NAME.test(name)) throw new Error(`A region name must be a plain word: ${name}`);
  const { written } = renderState;
  if (written.contents.has(name)) written.repeated = true;
  const names = innerRegions(name, markup);
  if (names.length > 0) written.inner.set(name, names);
  written.contents.set(name, markup);
}

// The attribute that makes an element the region `name`: ` data-region="NAME"`.
export function regionMarker(name) {
  if (!REGION_NAME.test(name)) throw new Error(`A region name must be a plain word: ${name}`);
  return `${MARKER}${name}"`;
}

// The attributes of a region's element, with `markup` as its content.
function regionAttributes(name, markup) {
  writeRegion(name, markup);
  return regionMarker(name);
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

// The regions of one render: their contents, and which lies inside which (worked out once all
// are written, whatever order they were written in).
function takeRegions() {
  const { contents, inner, repeated } = renderState.written;
  const taken = { contents, children: new Map(), outermost: [], same: new Map(), repeated };
  const placed = new Set();
  for (const [name, names] of inner) {
    const children = names.filter((child) => child !== name && contents.has(child) && !placed.has(child));
    for (const child of children) placed.add(child);
    if (children.length > 0) taken.children.set(name, children);
  }
  for (const name of contents.keys()) if (!placed.has(name)) taken.outermost.push(name);
  renderState.last = renderState.written;
  renderState.written = nothingWritten();
  return taken;
}

// Regions hold regions (a panel holds lists, a list its rows): filled level by level, a few levels
// deep.
const MAX_FILL_DEPTH = 8;

// Fills the empty regions in `node` (and in what that fills).
function fillAll(node, contents) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  fillRegion(node, contents);
  for (let depth = 0; depth < MAX_FILL_DEPTH; depth += 1) {
    const empty = node.querySelectorAll("[data-region]:empty");
    if (empty.length === 0) break;
    let filled = false;
    for (const element of empty) filled = fillRegion(element, contents) || filled;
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
    view.same.set(name, false); // a region written inside itself never counts as unchanged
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
    childrenOnly: true,
    getNodeKey: nodeKey,
    onBeforeElUpdated(from, to) {
      const name = to.getAttribute("data-region");
      if (name !== null) {
        if (before && from.getAttribute("data-region") === name && unchanged(name, view, before)) {
          keepDisclosure(from, to);
          syncAttributes(from, to);
          return false;
        }
        fillRegion(to, view.contents);
      }
      keepDisclosure(from, to);
      return true;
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

// The elements of the regions `names` inside `scope`: one look-up each for a few, one walk for
// many (a busy flag that changes every row of a list).
function regionElements(scope, names) {
  const found = new Map();
  if (names.length <= 4) {
    for (const name of names) {
      const element = scope.querySelector(`[data-region="${name}"]`);
      if (element) found.set(name, element);
    }
  } else {
    for (const element of scope.querySelectorAll("[data-region]")) {
      const name = element.getAttribute("data-region");
      if (!found.has(name)) found.set(name, element);
    }
  }
  return found;
}

// Morphs the outermost changed regions among `names` (all inside `scope`); false when one of them
// is not in the document (then the whole view is morphed). At the top every region is looked up,
// changed or not: a view emptied or replaced meanwhile is built whole again.
function morphChanged(scope, names, view, before, top = false) {
  const wanted = top ? names : names.filter((name) => !unchanged(name, view, before));
  const elements = regionElements(scope, wanted);
  const work = [];
  for (const name of wanted) {
    const element = elements.get(name);
    if (!element) return false;
    if (!unchanged(name, view, before)) work.push([name, element]);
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

// Replaces what `root` shows with `markup` (and the regions written while it was built).
export function applyView(root, markup) {
  const view = takeRegions();
  try {
    const { applied } = renderState;
    const before = applied.get(root);
    const trusted = view.repeated ? undefined : before;
    const sameSkeleton = trusted && trusted.skeleton === markup && sameNames(view, trusted);
    if (!(sameSkeleton && morphChanged(root, view.outermost, view, trusted, true))) {
      const next = root.cloneNode(false);
      next.innerHTML = markup;
      morphdom(root, next, morphOptions(view, trusted));
    }
    applied.set(root, { skeleton: markup, contents: view.contents, children: view.children });
  } catch (error) {
    renderState.applied.delete(root);
    throw error;
  }
}

// The same regions as last time: a region that went away is in text that changed.
function sameNames(view, before) {
  if (view.contents.size !== before.contents.size) return false;
  for (const name of before.contents.keys()) if (!view.contents.has(name)) return false;
  return true;
}

// The full content of `markup` with every region filled, as a fresh build would show it.
export function freshView(root, markup) {
  const view = takeRegions();
  const next = root.cloneNode(false);
  next.innerHTML = markup;
  fillAll(next, view.contents);
  return next;
}
