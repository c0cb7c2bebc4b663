// The view state a window's page hands to the app before its process ends, and the next window's
// page finding its view, scroll, open disclosures, file review and checks again.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const ID = (ordinal) => `1765890000123456789-${ordinal}`;

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

const readState = (page) => page.evaluate(() => window[Symbol.for("orvane.viewState")]());

describe("view state", () => {
  test("is handed over and comes back in the next window", async () => {
    const first = await openToday(suite, {}, { viewport: { width: 900, height: 500 } });
    await first.page.locator("details").first().evaluate((details) => (details.open = true));
    await first.page.evaluate(() => window.scrollTo(0, 300));
    const state = await readState(first.page);
    assert.deepEqual(state, { view: "today", scrollY: 300, open: [0], review: null, check: null, status: "" });
    await first.close();

    const second = await openToday(suite, {}, { viewport: { width: 900, height: 500 }, restoredView: state });
    await second.page.waitForFunction(() => window.scrollY === 300);
    assert.equal(await second.page.locator("details").first().evaluate((details) => details.open), true);
    assert.deepEqual(await readState(second.page), state);
    await second.close();
  });

  test("the scan, its selection and the checks come back; only the scan's files stay selected", async () => {
    const first = await openToday(suite, {
      scan_large_files: { result: panelFixture("scan_review") },
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_35") }],
    });
    await first.page.locator("#scan-large-files").click();
    await first.page.locator(".large-file-summary").waitFor();
    await first.page.locator(`[data-select-file="${ID(11)}"]`).check();
    for (let run = 0; run < 2; run += 1) await first.page.locator("#check-recovery").click();
    await first.page.locator(".recovery-comparison").waitFor();
    const state = await readState(first.page);
    const shown = (page) =>
      page.evaluate(() =>
        [".large-file-summary", ".large-file-selection", ".recovery-comparison", ".storage-status"].map(
          (selector) => document.querySelector(selector)?.textContent ?? null,
        ),
      );
    const before = await shown(first.page);
    assert.ok(before.every((text) => text), JSON.stringify(before));
    await first.close();

    // Handed back with one id that is not the scan's: it is dropped, the rest is as it was.
    state.review.selection.push("elsewhere");
    const second = await openToday(suite, {}, { restoredView: state });
    assert.deepEqual(await shown(second.page), before);
    assert.equal(await second.page.locator(`[data-select-file="${ID(11)}"]`).isChecked(), true);
    assert.deepEqual((await readState(second.page)).review.selection, [ID(11)]);
    assert.deepEqual(second.errors, []);
    await second.close();
  });

  test("an open confirmation keeps the window", async () => {
    const opened = await openToday(suite);
    await opened.page.evaluate(async () => {
      const { pageState } = await import(new URL("shared.js", document.baseURI).href);
      pageState.confirmationOpen = true;
    });
    assert.deepEqual(await readState(opened.page), { busy: true });
    await opened.close();
  });

  test("a hostile state changes nothing", async () => {
    for (const restoredView of [
      { view: "elsewhere", scrollY: 5 },
      { view: "today", scrollY: "x", open: ["0", -1], review: { scan: 5, selection: "x" }, check: [], status: 7 },
      { view: "today", review: { scan: { files: [null] } }, check: { latest: "x" } },
      null,
    ]) {
      const opened = await openToday(suite, {}, { restoredView });
      const state = await readState(opened.page);
      assert.equal(state.view, "today");
      assert.deepEqual(state.open, []);
      assert.deepEqual([state.review, state.check, state.status], [null, null, ""]);
      assert.equal(opened.errors.length, 0, JSON.stringify(opened.errors));
      await opened.close();
    }
  });
});
