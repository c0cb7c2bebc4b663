// render.js on its own: a bare page that loads it (and morphdom) from the page folder and renders
// views made for each case, checking them against a fresh build of the same markup.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// A page of the page folder's origin holding only an empty root, so render.js resolves its own
// imports as the app does.
async function openBarePage() {
  const context = await suite.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  const url = new URL("render-test.html", suite.server.url).href;
  await page.route(url, (route) =>
    route.fulfill({ contentType: "text/html", body: '<!doctype html><title>render</title><main id="root"></main>' }),
  );
  await page.goto(url);
  return { page, errors, close: () => context.close() };
}

// Renders one view: `regions` ([name, content] in writing order, a name may come twice) are
// written, then `markup` is applied to the root. Resolves with what the root shows and what a
// fresh build of the same view shows.
async function render(page, view) {
  return page.evaluate(async ({ regions, markup }) => {
    const { applyView, freshView, writeRegion } = await import("./render.js");
    const root = document.getElementById("root");
    for (const [name, content] of regions) writeRegion(name, content);
    applyView(root, markup);
    for (const [name, content] of regions) writeRegion(name, content);
    return { live: root.innerHTML, fresh: freshView(root, markup).innerHTML };
  }, view);
}

async function renderLikeFresh(page, view, label) {
  const { live, fresh } = await render(page, view);
  assert.equal(live, fresh, label);
}

// Marks the element at `selector` so that a later look can tell whether it is the same element.
const mark = (page, selector, name) =>
  page.evaluate(([at, tag]) => (document.querySelector(at).testMark = tag), [selector, name]);
const markOf = (page, selector) => page.evaluate((at) => document.querySelector(at)?.testMark ?? null, selector);

describe("render.js", () => {
  // A title in the view's own markup, a list region (a filter field and a scrolling list of rows)
  // and a side region.
  function listView({ title = "Files", side = "Nothing selected", renamed = null } = {}) {
    const rows = Array.from({ length: 30 }, (_, index) => {
      const text = index === 20 && renamed ? renamed : `row ${index}`;
      return `<li id="row-${index}" style="height:20px">${text}</li>`;
    }).join("");
    return {
      regions: [
        ["list", `<input id="filter" value="report"><ul id="rows" style="height:60px;overflow:auto;margin:0">${rows}</ul>`],
        ["side", `<p id="side">${side}</p>`],
      ],
      markup: `<h1>${title}</h1><section data-region="list"></section><aside data-region="side"></aside>`,
    };
  }

  test("regions morph in place: focus, caret, scroll and unchanged elements stay", async () => {
    const { page, errors, close } = await openBarePage();
    try {
      await renderLikeFresh(page, listView(), "first render");
      await page.focus("#filter");
      await page.evaluate(() => {
        document.getElementById("filter").setSelectionRange(2, 4);
        document.getElementById("rows").scrollTop = 200;
      });
      await mark(page, "#filter", "filter");
      await mark(page, "#row-3", "row 3");
      await mark(page, "#side", "side");

      const steps = [
        { label: "one row and the side region change", view: listView({ side: "2 selected", renamed: "row 20 renamed" }) },
        { label: "the view's own markup changes too", view: listView({ title: "All files", side: "3 selected" }) },
      ];
      for (const { label, view } of steps) {
        await renderLikeFresh(page, view, label);
        const place = await page.evaluate(() => {
          const filter = document.getElementById("filter");
          return {
            focused: document.activeElement?.testMark ?? null,
            caret: [filter.selectionStart, filter.selectionEnd],
            scrollTop: document.getElementById("rows").scrollTop,
          };
        });
        assert.deepEqual(place, { focused: "filter", caret: [2, 4], scrollTop: 200 }, label);
        assert.equal(await markOf(page, "#row-3"), "row 3", `${label}: an unchanged row is the same element`);
        assert.equal(await markOf(page, "#side"), "side", `${label}: a changed text keeps its element`);
      }
      assert.equal(await page.textContent("#row-20"), "row 20");
      assert.equal(await page.textContent("#side"), "3 selected");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a name written twice in one view morphs the whole view, each copy filled as a fresh build fills it", async () => {
    const { page, errors, close } = await openBarePage();
    const twins = (text, other) => ({
      regions: [
        ["count", `<b>${text}</b>`],
        ["other", `<i>${other}</i>`],
        ["count", `<b>${text}</b>`],
      ],
      markup: '<p class="top" data-region="count"></p><p data-region="other"></p><p class="bottom" data-region="count"></p>',
    });
    try {
      await renderLikeFresh(page, twins("1 file", "a"), "first render");
      // The same markup, the twins' content changed: both copies show it, not just the first.
      await renderLikeFresh(page, twins("2 files", "a"), "the twins change");
      assert.deepEqual(await page.$$eval("[data-region=count]", (all) => all.map((p) => p.textContent)), ["2 files", "2 files"]);
      await renderLikeFresh(page, twins("2 files", "b"), "another region changes");
      await renderLikeFresh(page, twins("3 files", "b"), "the twins change again");
      assert.deepEqual(await page.$$eval("[data-region=count]", (all) => all.map((p) => p.textContent)), ["3 files", "3 files"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("disclosures the user opened stay open through renders; a tracked one follows the markup", async () => {
    const { page, errors, close } = await openBarePage();
    // A region that is itself a disclosure (its element written by the view's markup), an
    // untracked and a tracked disclosure inside a region whose content changes.
    const view = (step) => ({
      regions: [
        ["why", "<summary>Why?</summary><p>Because the disk is nearly full.</p>"],
        [
          "panel",
          `<p>step ${step}</p>` +
            '<details id="more"><summary>More</summary><p>Details.</p></details>' +
            '<details id="tracked" data-open-tracked><summary>Files</summary><p>a.zip</p></details>',
        ],
      ],
      markup: `<h2>Step ${step}</h2><details id="why" data-region="why"></details><section data-region="panel"></section>`,
    });
    try {
      await renderLikeFresh(page, view(1), "first render");
      for (const summary of ["#why > summary", "#more > summary", "#tracked > summary"]) await page.click(summary);
      await mark(page, "#why > p", "why text");
      const opened = () => page.$$eval("details", (all) => all.map((details) => [details.id, details.open]));
      assert.deepEqual(await opened(), [["why", true], ["more", true], ["tracked", true]]);

      // The view's markup and the panel change; "why" is skipped whole.
      await render(page, view(2));
      assert.deepEqual(await opened(), [["why", true], ["more", true], ["tracked", false]]);
      assert.equal(await markOf(page, "#why > p"), "why text", "the skipped region's content is left alone");
      assert.equal(await page.textContent("h2"), "Step 2");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
