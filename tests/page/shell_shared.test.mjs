// What all views share: escaping, the byte texts, the flow label, the confirmation dialog, and
// the document itself (policy, root, no inline code).

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { focusWindow, loadFixture, openPage, startSuite } from "./support/harness.mjs";
import { answersFor } from "./support/today_reports.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});


describe("texts", () => {
  let opened;
  before(async () => {
    opened = await openPage(suite);
  });
  after(async () => {
    await opened?.close();
  });

  test("byte text and signed byte text", async () => {
    const cases = [
      [0, "0 MB", "+0 MB"],
      [1_048_576, "1.0 MB", "+1.0 MB"],
      [1_073_741_823, "1024.0 MB", "+1024.0 MB"],
      [1_073_741_824, "1.00 GB", "+1.00 GB"],
      [-1_572_864, null, "\u22121.5 MB"],
      [5_905_580_032, "5.50 GB", "+5.50 GB"],
    ];
    const results = await opened.page.evaluate(async (values) => {
      const shared = await import("./shared.js");
      return values.map((v) => [shared.byteText(v), shared.signedByteText(v)]);
    }, cases.map(([value]) => value));
    cases.forEach(([value, plain, signed], index) => {
      if (plain !== null) assert.equal(results[index][0], plain, `byteText(${value})`);
      assert.equal(results[index][1], signed, `signedByteText(${value})`);
    });
  });

  test("escape covers the five markup characters", async () => {
    const escaped = await opened.page.evaluate(async (text) => {
      const shared = await import("./shared.js");
      return shared.escapeHtml(text);
    }, `<a href="x" title='y'>&amp;</a>`);
    assert.equal(escaped, "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  });

  test("flow label", async () => {
    const cases = [
      [{ menuBarState: { minutesLabel: "1h 20m" }, remainingMinutes: 5 }, "1h 20m"],
      [{ menuBarState: { minutesLabel: "" }, remainingMinutes: 125 }, "2h 05m"],
      [{ menuBarState: { minutesLabel: "" }, remainingMinutes: 59 }, "59m"],
      [{ menuBarState: { minutesLabel: "" }, remainingMinutes: 420 }, "7h 00m"],
    ];
    const labels = await opened.page.evaluate(async (reports) => {
      const shared = await import("./shared.js");
      return reports.map((focus) => shared.flowLabel({ focusPrediction: focus }));
    }, cases.map(([focus]) => focus));
    assert.deepEqual(
      labels,
      cases.map(([, expected]) => expected),
    );
  });
});

describe("confirmation dialog", () => {
  let opened;
  before(async () => {
    opened = await openPage(suite);
  });
  after(async () => {
    await opened?.close();
  });

  const ask = (page, question) =>
    page.evaluate(async (text) => {
      const shared = await import("./shared.js");
      window.__answers ??= [];
      const index = window.__answers.length;
      window.__answers.push("pending");
      shared.confirmAction(text).then((answer) => {
        window.__answers[index] = answer;
      });
      return index;
    }, question);
  const answerOf = (page, index) => page.evaluate((i) => window.__answers[i], index);

  test("shows the question as text with its line breaks, Cancel focused; Continue answers yes", async () => {
    const { page } = opened;
    const question = "Move these 2 files?\n\n/Users/alex/<b>a</b>.zip\n\nContinue?";
    const index = await ask(page, question);
    const dialog = page.locator("dialog.action-confirmation");
    await dialog.waitFor();
    assert.equal(await dialog.getAttribute("aria-label"), "Review this action");
    assert.equal(await dialog.locator("h2").textContent(), "Review this action");
    assert.equal(await dialog.locator(".confirmation-details").textContent(), question);
    assert.equal(await dialog.locator(".confirmation-details b").count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Cancel");
    assert.equal(await page.evaluate(() => document.querySelector("dialog").open), true);
    assert.equal(await page.evaluate(() => document.querySelector("dialog").parentElement === document.body), true);
    const height = await dialog.locator(".confirmation-details").evaluate((el) => el.clientHeight);
    assert.ok(height > 4 * 16, `line breaks stay visible (height ${height})`);

    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await answerOf(page, index), true);
  });

  test("Cancel and Escape answer no and remove the dialog", async () => {
    const { page } = opened;
    const first = await ask(page, "First?");
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.locator("dialog").waitFor({ state: "detached" });
    assert.equal(await answerOf(page, first), false);

    const second = await ask(page, "Second?");
    await page.locator("dialog").waitFor();
    await page.keyboard.press("Escape");
    await page.locator("dialog").waitFor({ state: "detached" });
    assert.equal(await answerOf(page, second), false);
  });

  test("a second request while one is open is answered no without a second dialog", async () => {
    const { page } = opened;
    const first = await ask(page, "First?");
    await page.locator("dialog").waitFor();
    const second = await ask(page, "Second?");
    await page.waitForFunction((i) => window.__answers[i] !== "pending", second);
    assert.equal(await answerOf(page, second), false);
    assert.equal(await page.locator("dialog").count(), 1);
    assert.equal(await page.textContent("dialog .confirmation-details"), "First?");
    await page.getByRole("button", { name: "Continue" }).click();
    await page.locator("dialog").waitFor({ state: "detached" });
    assert.equal(await answerOf(page, first), true);
    // Once closed, the next request shows a dialog again.
    const third = await ask(page, "Third?");
    await page.locator("dialog").waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.locator("dialog").waitFor({ state: "detached" });
    assert.equal(await answerOf(page, third), false);
  });

  test("stays within the window and scrolls a long list of paths", async () => {
    const { page } = opened;
    const paths = Array.from({ length: 120 }, (_, i) => `/Users/alex/Downloads/${"very-long-folder-name-".repeat(6)}${i}.dmg`);
    const index = await ask(page, `Remove these?\n\n${paths.join("\n")}\n\nContinue?`);
    const dialog = page.locator("dialog");
    await dialog.waitFor();
    const box = await dialog.boundingBox();
    const viewport = page.viewportSize();
    assert.ok(box.width <= 640 + 1 && box.height <= viewport.height * 0.85 + 1, JSON.stringify(box));
    const details = await dialog.locator(".confirmation-details").evaluate((el) => ({
      scrolls: el.scrollHeight > el.clientHeight,
      overflowsSideways: el.scrollWidth > el.clientWidth,
    }));
    assert.deepEqual(details, { scrolls: true, overflowsSideways: false });
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await answerOf(page, index), false);
  });
});

describe("document", () => {
  test("has the policy, the root and no inline code; a rendered view raises no policy error", async () => {
    const { page, bridge, errors, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_critical")),
    });
    const shape = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]')?.content,
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? "",
      bodyChildren: [...document.body.children].map((el) => `${el.tagName}#${el.id}`),
      live: document.getElementById("app")?.getAttribute("aria-live"),
      inlineScripts: [...document.scripts].filter((s) => !s.src).length,
      moduleScript: [...document.scripts].some((s) => s.type === "module" && s.src.endsWith("/app.js")),
    }));
    assert.equal(shape.lang, "en");
    assert.equal(shape.title, "Orvane");
    assert.equal(shape.charset, "UTF-8");
    assert.equal(shape.viewport, "width=device-width, initial-scale=1.0");
    assert.match(shape.policy, /default-src 'none'/);
    assert.match(shape.policy, /script-src 'self'(;|$)/);
    assert.match(shape.policy, /style-src 'self'(;|$)/);
    assert.deepEqual(shape.bodyChildren, ["MAIN#app"]);
    assert.equal(shape.live, "polite");
    assert.equal(shape.inlineScripts, 0);
    assert.equal(shape.moduleScript, true);

    await focusWindow(page);
    await page.waitForSelector("#app .quick-shell");
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .today-shell");
    assert.equal(await page.locator("#app [style]").count(), 0);
    assert.deepEqual(errors, []);
    await close();
  });

  test("the heart of the loading screen breathes only when the system allows motion", async () => {
    for (const [reducedMotion, expected] of [
      ["no-preference", "heart-breathe"],
      ["reduce", "none"],
    ]) {
      const { page, close } = await openPage(suite, {
        reducedMotion,
        answers: { get_today_orvane: { hold: true } },
      });
      await focusWindow(page);
      await page.waitForSelector(".loading-shell .heart-sign");
      assert.equal(await page.getAttribute(".heart-sign", "aria-hidden"), "true");
      assert.equal(await page.textContent(".heart-sign"), "\u2665");
      assert.equal(
        await page.evaluate(() => getComputedStyle(document.querySelector(".heart-sign")).animationName),
        expected,
        reducedMotion,
      );
      await close();
    }
  });

  test("without the root element the script stops and registers nothing", async () => {
    const { page, bridge, errors, close } = await openPage(suite);
    await page.evaluate(() => document.getElementById("app").remove());
    await page.evaluate(() => import(`./app.js?again=${Date.now()}`).catch((e) => (window.__failure = e.message)));
    assert.equal(await page.evaluate(() => window.__failure), "Orvane root element is missing.");
    // The first load registered its three listeners; the second registered none.
    assert.equal(await bridge.listenerCount("orvane-refresh"), 1);
    assert.deepEqual(errors, []);
    await close();
  });
});
