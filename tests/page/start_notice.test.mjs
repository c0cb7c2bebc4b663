// The notice the shell gives about this start (window.orvanePlatform.startNotice): how the last
// app ended, said once in the Today view as text.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startSuite } from "./support/harness.mjs";
import { openToday } from "./fixtures/panels/panel_page.mjs";

const WORDS = { computer: "computer", system: "the system", fileManager: "Files", settings: "Settings" };

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function noticesIn(page) {
  return page.locator(".start-notice").allTextContents();
}

describe("the start notice", () => {
  test("is said once at the top of the Today view, as text", async () => {
    const { page, errors, close } = await openToday(suite, {}, {
      platform: { givenName: "Ada", words: WORDS, startNotice: "Orvane ended unexpectedly last time." },
    });
    try {
      assert.deepEqual(await noticesIn(page), ["Orvane ended unexpectedly last time."]);
      assert.equal(await page.locator(".start-notice").getAttribute("role"), "status");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("markup in it stays text, and without one nothing is shown", async () => {
    const marked = await openToday(suite, {}, {
      platform: { givenName: "Ada", words: WORDS, startNotice: "<img src=x onerror=alert(1)>" },
    });
    try {
      assert.deepEqual(await noticesIn(marked.page), ["<img src=x onerror=alert(1)>"]);
      assert.equal(await marked.page.locator(".start-notice img").count(), 0);
    } finally {
      await marked.close();
    }
    const plain = await openToday(suite, {}, { platform: { givenName: "Ada", words: WORDS } });
    try {
      assert.deepEqual(await noticesIn(plain.page), []);
    } finally {
      await plain.close();
    }
  });
});
