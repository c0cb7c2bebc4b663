// The newest report the app measured before the window started: drawn at once, then replaced by
// the fresh measurement the page asks for behind it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { loadFixture, startSuite } from "./support/harness.mjs";
import { openToday } from "./fixtures/panels/panel_page.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

const scoreLabel = (page) => page.locator(".today-ring").getAttribute("aria-label");

describe("the last report", () => {
  test("is drawn before the fresh report comes, which then replaces it", async () => {
    const opened = await openToday(
      suite,
      { get_today_orvane: { hold: true } },
      { lastReport: JSON.stringify(loadFixture("today_critical")) },
    );
    try {
      // openToday waited for the Today view: it stands on the last report alone.
      assert.equal(await scoreLabel(opened.page), "Orvane score 39");
      await opened.bridge.waitForCalls("get_today_orvane", 1);
      await opened.bridge.release("get_today_orvane", { result: loadFixture("today_healthy") });
      await opened.page.locator('.today-ring[aria-label="Orvane score 96"]').waitFor();
      assert.deepEqual(opened.errors, []);
    } finally {
      await opened.close();
    }
  });

  test("one that is not a report leaves the page to measure first, as before", async () => {
    for (const lastReport of ["null", "{}", "not json", JSON.stringify({ systemScore: "96" })]) {
      const opened = await openToday(suite, {}, { lastReport });
      try {
        // Drawn from the scripted measurement (57), never from what was handed over.
        assert.equal(await scoreLabel(opened.page), "Orvane score 57", lastReport);
        assert.deepEqual(opened.errors, []);
      } finally {
        await opened.close();
      }
    }
  });
});
