// The view state a window's page hands to the app before its process ends, and the next window's
// page finding its view, scroll and open disclosures again.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { openToday } from "./fixtures/panels/panel_page.mjs";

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
    assert.deepEqual(state, { view: "today", scrollY: 300, open: [0] });
    await first.close();

    const second = await openToday(suite, {}, { viewport: { width: 900, height: 500 }, restoredView: state });
    await second.page.waitForFunction(() => window.scrollY === 300);
    assert.equal(await second.page.locator("details").first().evaluate((details) => details.open), true);
    assert.deepEqual(await readState(second.page), state);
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
    for (const restoredView of [{ view: "elsewhere", scrollY: 5 }, { view: "today", scrollY: "x", open: ["0", -1] }, null]) {
      const opened = await openToday(suite, {}, { restoredView });
      const state = await readState(opened.page);
      assert.equal(state.view, "today");
      assert.deepEqual(state.open, []);
      assert.equal(opened.errors.length, 0, JSON.stringify(opened.errors));
      await opened.close();
    }
  });
});
