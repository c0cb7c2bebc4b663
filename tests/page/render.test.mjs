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

  test("region names are plain words; anything else is refused before it reaches the markup", async () => {
    const { page, errors, close } = await openBarePage();
    const names = [
      ["list", ' data-region="list"'],
      ["preview-12-files", ' data-region="preview-12-files"'],
      ["large-files:rows.v_2", ' data-region="large-files:rows.v_2"'],
      ['a"b', null],
      ['x" onclick="alert(1)', null],
      ["<b>", null],
      ["two words", null],
      ["", null],
    ];
    try {
      const answers = await page.evaluate(async (cases) => {
        const { regionMarker, resetRenderer, writeRegion } = await import("./render.js");
        const attempt = (call) => {
          try {
            return call();
          } catch {
            return null;
          }
        };
        const result = cases.map(([name]) => [
          name,
          attempt(() => regionMarker(name)),
          attempt(() => (writeRegion(name, "<b>x</b>"), "written")),
        ]);
        resetRenderer();
        return result;
      }, names);
      assert.deepEqual(
        answers,
        names.map(([name, marker]) => [name, marker, marker === null ? null : "written"]),
      );

      // Escaped text that looks like a marker is text: it names no region and shows as written.
      const quoted = '&lt;i data-region=&quot;side&quot;&gt;';
      const { live, fresh } = await render(page, {
        regions: [["note", `<p id="note">${quoted}</p>`], ["side", "<i>side</i>"]],
        markup: '<div data-region="note"></div><aside data-region="side"></aside>',
      });
      assert.equal(live, fresh);
      assert.equal(await page.textContent("#note"), '<i data-region="side">');
      assert.equal(await page.locator("i").count(), 1);

      // An element becomes a region keeping its own tag; what is not one element is left as it is.
      const wrapped = await page.evaluate(async () => {
        const { asRegion, resetRenderer } = await import("./render.js");
        const result = [
          asRegion("panel", ' <section class="a" title="1 &gt; 0">text <b>x</b></section> '),
          asRegion("loose", "plain text"),
        ];
        resetRenderer();
        return result;
      });
      assert.deepEqual(wrapped, ['<section class="a" title="1 &gt; 0" data-region="panel"></section>', "plain text"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a region whose content did not change is not walked again, nested or not, until the renderer is reset", async () => {
    const { page, errors, close } = await openBarePage();
    // A panel region holding a list region of 200 rows, and a side region.
    const view = ({ title = "Files", panel = "4 folders", row = "row 7", side = "Nothing selected" } = {}) => ({
      regions: [
        ["list", Array.from({ length: 200 }, (_, index) => `<li>${index === 7 ? row : `row ${index}`}</li>`).join("")],
        ["panel", `<p>${panel}</p><ul data-region="list"></ul>`],
        ["side", `<p>${side}</p>`],
      ],
      markup: `<h1>${title}</h1><section data-region="panel"></section><aside data-region="side"></aside>`,
    });
    // Each step: what changes, and the regions a render must leave alone. A probe put into every
    // region beforehand outlives the render only where the region's own children were not walked.
    const renamed = { row: "row 7 renamed" };
    const recounted = { ...renamed, panel: "5 folders" };
    const selected = { ...recounted, side: "1 selected" };
    const steps = [
      { label: "nothing changes", view: view(), untouched: ["list", "panel", "side"] },
      { label: "one row of the inner list", view: view(renamed), untouched: ["panel", "side"] },
      { label: "the panel's own text", view: view(recounted), untouched: ["list", "side"] },
      { label: "the view's own markup", view: view({ ...recounted, title: "All files" }), untouched: ["list", "panel", "side"] },
      { label: "the side and the markup", view: view(selected), untouched: ["list", "panel"] },
      { label: "nothing changes after a reset", view: view(selected), reset: true, untouched: [] },
    ];
    try {
      await renderLikeFresh(page, view(), "first render");
      for (const { label, view: next, reset = false, untouched } of steps) {
        await page.evaluate(async (resetFirst) => {
          const { resetRenderer } = await import("./render.js");
          if (resetFirst) resetRenderer();
          for (const region of document.querySelectorAll("[data-region]")) {
            region.insertAdjacentHTML("beforeend", '<b class="probe"></b>');
          }
        }, reset);
        await render(page, next);
        const kept = await page.evaluate(() => {
          const names = [...document.querySelectorAll("[data-region]:has(> .probe)")].map((region) => region.dataset.region);
          for (const probe of document.querySelectorAll(".probe")) probe.remove();
          return names.sort();
        });
        assert.deepEqual(kept, untouched, label);
        // Without the probes the view is what a fresh build shows.
        await renderLikeFresh(page, next, label);
      }
      assert.equal(await page.textContent("li:nth-child(8)"), "row 7 renamed");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("keyed rows that move keep their elements, and the focus stays while the rows after it move", async () => {
    const { page, errors, close } = await openBarePage();
    // Rows keyed by id (as plain markup) or by region name (as the file rows are), each holding
    // a button; the list is a region.
    const keyings = {
      "by id": (rows) => ({
        regions: [
          ["list", rows.map(([key, text]) => `<li id="${key}"><button id="button-${key}">${text}</button></li>`).join("")],
        ],
        markup: '<ul data-region="list"></ul>',
      }),
      "by region name": (rows) => ({
        regions: [
          ...rows.map(([key, text]) => [key, `<button id="button-${key}">${text}</button>`]),
          ["list", rows.map(([key]) => `<li data-region="${key}"></li>`).join("")],
        ],
        markup: '<ul data-region="list"></ul>',
      }),
    };
    // The focused row is "a", the first; the rows after it move, go and come. (A matched row
    // out of order is moved by taking it out of the document, which drops the focus, so the
    // focused row is not the one that moves.)
    const orders = [
      { label: "two rows change places", rows: [["a", "A"], ["c", "C"], ["b", "B"], ["d", "D"]] },
      { label: "a row goes and another changes", rows: [["a", "A"], ["b", "B changed"], ["d", "D"]] },
      { label: "a row comes in", rows: [["a", "A"], ["e", "E"], ["d", "D"], ["b", "B changed"]] },
    ];
    try {
      for (const [keying, build] of Object.entries(keyings)) {
        await page.evaluate(async () => {
          const { resetRenderer } = await import("./render.js");
          resetRenderer();
          document.getElementById("root").replaceChildren();
        });
        await renderLikeFresh(page, build([["a", "A"], ["b", "B"], ["c", "C"], ["d", "D"]]), `${keying}: first render`);
        await page.evaluate(() => {
          for (const button of document.querySelectorAll("button")) button.testMark = button.id;
        });
        await page.focus("#button-a");
        for (const { label, rows } of orders) {
          await renderLikeFresh(page, build(rows), `${keying}: ${label}`);
          const shown = await page.$$eval("button", (all) => all.map((button) => [button.id, button.testMark ?? null]));
          // Only "e" was not in the first render.
          const expected = rows.map(([key]) => [`button-${key}`, key === "e" ? null : `button-${key}`]);
          assert.deepEqual(shown, expected, `${keying}: ${label}: every row that stayed is the same element`);
          assert.equal(await page.evaluate(() => document.activeElement?.id), "button-a", `${keying}: ${label}`);
        }
      }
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
