// The Quick check-in view: its texts by state, the four glance lines, the one suggestion and the
// two ways into the Today view.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import {
  describeViolations,
  focusWindow,
  loadFixture,
  openPage,
  QUICK_SIZE,
  seriousViolations,
  startSuite,
} from "./support/harness.mjs";
import { answersFor, careApp, reportWithApps } from "./support/today_reports.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function openQuick(report, options = {}) {
  const opened = await openPage(suite, { answers: answersFor(report), viewport: QUICK_SIZE, ...options });
  await focusWindow(opened.page);
  await opened.page.waitForSelector("#app .quick-shell");
  return opened;
}

const glance = (page) =>
  page.$$eval(".glance-list li", (rows) =>
    rows.map((row) => [
      row.querySelector(".glance-name").textContent,
      row.querySelector(".glance-word").textContent,
      row.classList.contains("needs-care") ? "needs-care" : row.classList.contains("ok") ? "ok" : "?",
      row.querySelector("svg.domain-icon") !== null && row.querySelector(".signal-dot") !== null,
    ]),
  );

describe("card", () => {
  test("texts by state", async () => {
    const expectations = {
      healthy: ["Good morning.", "You're good to keep working.", "Stable"],
      attention: ["Good morning.", "Finish what you're doing first.", "Needs attention"],
      critical: ["Care is needed soon.", "Take a care moment when you can.", "Needs attention"],
    };
    for (const [state, [heading, line, word]] of Object.entries(expectations)) {
      const report = loadFixture(`today_${state}`);
      const { page, errors, close } = await openQuick(report, { clock: new Date("2026-03-02T09:30:00") });
      assert.equal(await page.getAttribute(".quick-shell", "data-state"), state);
      assert.equal(await page.evaluate(() => document.querySelector(".quick-shell").tagName), "MAIN");
      assert.equal(await page.getAttribute(".quick-card", "aria-label"), "Orvane Companion");
      assert.equal(await page.textContent(".quick-gear"), "\u2699");
      // The gear opens the settings: a button with a name, its sign hidden from assistive technology.
      assert.equal(await page.evaluate(() => document.querySelector(".quick-gear").tagName), "BUTTON");
      assert.equal(await page.getAttribute(".quick-gear", "aria-label"), "Settings");
      assert.equal(await page.getAttribute(".quick-gear span", "aria-hidden"), "true");
      assert.equal(await page.getAttribute(".quick-ring", "aria-label"), `Orvane score ${report.systemScore}`);
      assert.equal(await page.textContent(".quick-ring .score-ring-number"), String(report.systemScore));
      assert.equal(await page.textContent(".quick-hero h1"), heading);
      assert.equal(await page.textContent(".quick-hero p"), line);
      assert.equal(await page.textContent(".quick-check .summary-label"), "Current check");
      assert.equal(await page.textContent(".quick-check .summary-word"), word);
      assert.equal(await page.textContent(".quick-check p"), "Open Today to check causes and recovery options.");
      assert.equal(await page.textContent("h2.glance-heading"), "At a Glance");
      assert.equal(await page.getAttribute(".glance-list", "aria-label"), "At a glance");
      assert.equal(await page.locator(".care-message, #today-refresh-button, .care-panel").count(), 0);
      assert.deepEqual(errors, []);
      await close();
    }
  });

  test("glance lines in order, by the label rule", async () => {
    const report = loadFixture("today_healthy");
    report.applicationHealth.label = "HEALTHY";
    report.memoryHealth.label = "";
    report.processorHealth.label = "Later";
    report.browserHealth.label = "ok";
    const { page, close } = await openQuick(report);
    assert.deepEqual(await glance(page), [
      ["Applications", "Good", "ok", true],
      ["Memory", "Needs attention", "needs-care", true],
      ["Processor", "Needs attention", "needs-care", true],
      ["Browser", "Good", "ok", true],
    ]);
    const colours = await page.$$eval(".glance-word", (words) => words.map((w) => getComputedStyle(w).color));
    assert.deepEqual(colours, ["rgb(155, 232, 108)", "rgb(255, 181, 45)", "rgb(255, 181, 45)", "rgb(155, 232, 108)"]);
    await close();
  });

  test("critical turns the ring, good marks and the Open Today button red", async () => {
    const report = loadFixture("today_critical");
    report.browserHealth.label = "OK";
    const { page, close } = await openQuick(report);
    const colours = await page.evaluate(() => ({
      ring: getComputedStyle(document.querySelector(".score-ring-value")).stroke,
      good: getComputedStyle(document.querySelector(".glance-word.ok")).color,
      button: getComputedStyle(document.querySelector("#open-today-button")).backgroundColor,
    }));
    assert.deepEqual(colours, { ring: "rgb(255, 105, 97)", good: "rgb(255, 105, 97)", button: "rgb(255, 105, 97)" });
    await close();
  });
});

describe("suggestion", () => {
  const cases = [
    [careApp("Firefox", "restartApp"), "Restart Firefox"],
    [careApp("Safari", "quitApp"), "Quit Safari"],
    [careApp("Finder", "restartFinder"), "Restart Finder"],
    [careApp("Tool", "custom", { actionLabel: "Tidy up" }), "Tidy up"],
    [careApp("Tool", "custom", { actionLabel: "", careLabel: "Care for Tool" }), "Care for Tool"],
  ];
  test("suggestion text by action kind", async () => {
    const { page, bridge, close } = await openQuick(reportWithApps([]));
    assert.equal(await page.locator(".quick-suggestion").count(), 0);
    for (const [app, expected] of cases) {
      await bridge.setAnswer("get_today_orvane", { result: reportWithApps([app]) });
      await bridge.fire("orvane-show-quick-checkin");
      await page.locator(".suggestion-card strong", { hasText: expected }).waitFor();
      assert.equal(await page.textContent(".suggestion-kicker"), "One suggestion");
      assert.equal(await page.textContent(".suggestion-text span"), "at your next break.");
      assert.equal(await page.textContent(".suggestion-card .chevron"), "\u203a");
      assert.equal(
        await page.getAttribute(".suggestion-card", "data-quick-detail-action"),
        `${app.actionKind}:${app.actionTarget}`,
      );
    }
    await close();
  });

  test("hidden suggestions give way to the next one; with none left the section is absent", async () => {
    const apps = [careApp("Alpha", "restartApp"), careApp("Beta", "quitApp")];
    const now = Date.now();
    const { page, bridge, close } = await openQuick(reportWithApps(apps), {
      storage: {
        "orvane-care-state-v1": JSON.stringify({ "restartApp:Alpha": { remindUntil: now + 3_600_000 } }),
      },
    });
    assert.equal(await page.textContent(".suggestion-card strong"), "Quit Beta");
    await page.evaluate(() => {
      const state = JSON.parse(localStorage.getItem("orvane-care-state-v1"));
      state["quitApp:Beta"] = { ignoredOn: new Date().toISOString().slice(0, 10) };
      localStorage.setItem("orvane-care-state-v1", JSON.stringify(state));
    });
    await bridge.fire("orvane-show-quick-checkin");
    await page.locator(".quick-suggestion").waitFor({ state: "detached" });
    await close();
  });

  test("choosing the suggestion opens the Today view on its detail panel", async () => {
    const report = reportWithApps([careApp("Safari", "quitApp")]);
    const { page, bridge, close } = await openQuick(report);
    await page.click("[data-quick-detail-action]");
    await page.waitForSelector(".today-shell .application-detail-panel");
    assert.equal(await page.getAttribute(".application-detail-panel", "aria-label"), "Safari details");
    assert.equal((await bridge.calls("open_today_window")).length, 1);
    assert.deepEqual((await bridge.calls("open_today_window"))[0].args, {});
    // The native answer: the show event redraws Today and refreshes quietly, still on the panel.
    await bridge.fire("orvane-show-today");
    await bridge.waitForCalls("get_today_orvane", 2);
    await page.waitForSelector(".today-shell .application-detail-panel");

    // A later report without the application shows the summary.
    await bridge.setAnswer("get_today_orvane", { result: reportWithApps([]) });
    await bridge.fire("orvane-show-today");
    await page.waitForSelector(".today-shell .today-summary");
    await close();
  });

  test("Open Today clears the selection and draws the summary", async () => {
    const report = reportWithApps([careApp("Safari", "quitApp")]);
    const { page, bridge, close } = await openQuick(report);
    await page.evaluate(async () => {
      (await import("./shared.js")).pageState.selectedApplication = "quitApp:Safari";
    });
    assert.equal(await page.textContent("#open-today-button"), "Open Today\u203a");
    assert.equal(await page.getByRole("button", { name: "Open Today", exact: true }).count(), 1);
    await page.click("#open-today-button");
    await page.waitForSelector(".today-shell .today-summary");
    assert.equal((await bridge.calls("open_today_window")).length, 1);
    await close();
  });

  test("the Today view still opens when the window cannot be resized", async () => {
    const { page, errors, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), { open_today_window: { error: "No window." } }),
      viewport: QUICK_SIZE,
    });
    await focusWindow(page);
    await page.click("#open-today-button");
    await page.waitForSelector(".today-shell");
    assert.deepEqual(errors, []);
    await close();
  });

  test("native text in the suggestion stays text", async () => {
    const hostile = `<img src=x onerror="window.__pwned=1">`;
    const report = reportWithApps([careApp(hostile, "custom", { actionLabel: hostile, actionTarget: `"><b>x</b>` })]);
    const { page, close } = await openQuick(report);
    assert.equal(await page.textContent(".suggestion-card strong"), hostile);
    assert.equal(await page.getAttribute(".suggestion-card", "data-quick-detail-action"), `custom:"><b>x</b>`);
    assert.equal(await page.locator("#app img, #app b").count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
    await close();
  });
});

describe("accessibility and fit", () => {
  for (const state of ["healthy", "attention", "critical"]) {
    test(`${state}: no serious axe violations; the card fits the small window`, async () => {
      const { page, close } = await openQuick(loadFixture(`today_${state}`));
      const violations = await seriousViolations(page);
      assert.deepEqual(violations, [], describeViolations(violations));
      const fit = await page.evaluate(() => ({
        wide: document.documentElement.scrollWidth - window.innerWidth,
        tall: document.documentElement.scrollHeight - window.innerHeight,
      }));
      assert.deepEqual(fit, { wide: 0, tall: 0 });
      await close();
    });
  }

  test("below 400 px the score is centred above the heading", async () => {
    const { page, close } = await openQuick(loadFixture("today_critical"), { viewport: { width: 370, height: 560 } });
    const layout = await page.evaluate(() => {
      const ring = document.querySelector(".quick-ring").getBoundingClientRect();
      const heading = document.querySelector(".quick-hero h1").getBoundingClientRect();
      const hero = document.querySelector(".quick-hero").getBoundingClientRect();
      return {
        stacked: ring.bottom <= heading.top,
        centred: Math.abs(ring.left + ring.width / 2 - (hero.left + hero.width / 2)) < 2,
      };
    });
    assert.deepEqual(layout, { stacked: true, centred: true });
    await close();
  });
});
