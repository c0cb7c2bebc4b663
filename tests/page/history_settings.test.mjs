// The day's story in the Today view (chart, summary, domain trends, a paused history) and the
// settings view opened from the Quick check-in's gear.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { focusWindow, loadFixture, openPage, QUICK_SIZE, startSuite } from "./support/harness.mjs";
import { answersFor, defaultSettings } from "./support/today_reports.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

const report = loadFixture("today_healthy");
const NOW = Number(report.collectedAt.replace("Unix ", ""));
// The page's own way of writing a time: its locale's, in its time zone.
const clock = (page, seconds) =>
  page.evaluate((at) => new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }).format(new Date(at * 1000)), seconds);

function row(at, systemScore, domains = {}) {
  return {
    at,
    systemScore,
    healthState: systemScore < 40 ? "critical" : systemScore < 58 ? "attention" : "healthy",
    applications: "ok",
    memory: "ok",
    processor: "ok",
    browser: "ok",
    memoryPercent: 60,
    processorPercent: 20,
    storagePercent: 70,
    flowRemainingMinutes: 120,
    topApplication: "Xcode",
    ...domains,
  };
}

async function openToday(answers) {
  const opened = await openPage(suite, { answers, timezoneId: "UTC" });
  await focusWindow(opened.page);
  await opened.page.waitForSelector("#app .quick-shell");
  await opened.page.click("#open-today-button");
  await opened.page.waitForSelector("#app .today-shell");
  return opened;
}

describe("history in the Today view", () => {
  test("the chart and its summary come from the rows, with a gap where the app did not run", async () => {
    const rows = [
      row(NOW - 3 * 3600, 70),
      row(NOW - 3 * 3600 + 300, 66),
      row(NOW - 2 * 3600 - 2400, 41),
      row(NOW - 2 * 3600 - 2100, 55),
      row(NOW - 600, 90), // after a gap of over an hour
      row(NOW - 26 * 3600, 10), // older than the day: left out
    ];
    const { page, bridge, errors, close } = await openToday(
      answersFor(report, { get_history: { result: rows } }),
    );
    await page.waitForSelector(".history-panel .history-summary");
    assert.equal(
      await page.textContent(".history-summary"),
      `Lowest 41 at ${await clock(page, NOW - 2 * 3600 - 2400)}, now ${report.systemScore}`,
    );
    assert.equal(await page.getAttribute(".history-chart", "aria-hidden"), "true");
    const lines = await page.$$eval(".history-chart polyline", (all) =>
      all.map((line) => line.getAttribute("points").split(" ").length),
    );
    assert.deepEqual(lines, [4, 2]); // the second run ends at the report on screen
    assert.deepEqual((await bridge.calls("get_history")).at(-1).args, { hours: 24 });
    assert.deepEqual(errors, []);
    await close();
  });

  test("each domain card says whether it is better or worse than an hour ago", async () => {
    const now = structuredClone(report);
    now.processorHealth.label = "Care";
    const hourAgo = row(NOW - 3600 + 120, 60, { memory: "care", processor: "ok", browser: "ok" });
    const { page, close } = await openToday(answersFor(now, { get_history: { result: [hourAgo] } }));
    await page.waitForSelector(".domain-trend");
    const trends = await page.$$eval(".today-status-card", (cards) =>
      cards.map((card) => [card.querySelector("h2").textContent, card.querySelector(".domain-trend")?.textContent ?? ""]),
    );
    assert.deepEqual(trends, [
      ["Applications", "Same as an hour ago"],
      ["Memory", "Better than an hour ago"],
      ["Processor", "Worse than an hour ago"],
      ["Browser", "Same as an hour ago"],
    ]);
    await close();
  });

  test("without a row from an hour ago the cards say nothing about it", async () => {
    const { page, close } = await openToday(
      answersFor(report, { get_history: { result: [row(NOW - 3 * 3600, 60)] } }),
    );
    await page.waitForSelector(".history-summary");
    assert.equal(await page.$$eval(".domain-trend", (all) => all.length), 0);
    await close();
  });

  // The paused sentence is the one text of the history answer the page shows; the rows give it
  // only numbers.
  test("a paused history says why in place of the chart, as text", async () => {
    const paused = "History is paused: the history file <b>damaged</b> is unreadable.";
    const { page, errors, close } = await openToday(answersFor(report, { get_history: { error: paused } }));
    await page.waitForSelector(".history-paused");
    assert.equal(await page.textContent(".history-paused"), paused);
    assert.equal(await page.$$eval(".history-paused *", (all) => all.length), 0);
    assert.equal(await page.$$eval(".history-chart", (all) => all.length), 0);
    assert.equal(await page.$$eval(".domain-trend", (all) => all.length), 0);
    assert.deepEqual(errors, []);
    await close();
  });
});

async function openSettings(answers, initScript) {
  const opened = await openPage(suite, { answers, viewport: QUICK_SIZE });
  // Before the page script runs, as the shell defines it: the bridge's own init script stays.
  if (initScript) {
    await opened.page.addInitScript(initScript);
    await opened.page.reload();
  }
  await focusWindow(opened.page);
  await opened.page.waitForSelector("#app .quick-shell");
  assert.equal(await opened.page.getAttribute("#settings-button", "aria-label"), "Settings");
  await opened.page.click("#settings-button");
  await opened.page.waitForSelector("#settings-form");
  return opened;
}

describe("settings", () => {
  test("the gear opens the settings, which save and come back in the greeting", async () => {
    const saved = { ...defaultSettings(), greetingName: "Ana", sampleMinutes: 15, notifyFocus: false, startAtLogin: true };
    const { page, bridge, errors, close } = await openSettings(
      answersFor(report, { set_settings: { result: saved } }),
    );
    assert.equal(await page.textContent("#settings-heading"), "Settings");
    // The background check's choices and hint say the native side's figures.
    assert.deepEqual(
      await page.$$eval("select[name=sampleMinutes] option", (all) => all.map((option) => [option.value, option.textContent])),
      [["0", "Off"], ["5", "Every 5 minutes"], ["15", "Every 15 minutes"], ["60", "Every hour"]],
    );
    assert.match(await page.textContent(".settings-field:has(select) .settings-hint"), / Never on a battery below 20%\.$/);
    await page.fill("input[name=greetingName]", "Ana");
    await page.selectOption("select[name=sampleMinutes]", "15");
    await page.uncheck("input[name=notifyFocus]");
    await page.check("input[name=startAtLogin]");
    await page.click("#settings-save-button");
    await page.waitForSelector(".settings-message");
    assert.equal(await page.textContent(".settings-message"), "Settings saved.");
    assert.deepEqual((await bridge.calls("set_settings")).map((call) => call.args), [
      {
        settings: {
          greetingName: "Ana",
          notifyCritical: true,
          notifyLowSpace: true,
          notifyFocus: false,
          sampleMinutes: 15,
          startAtLogin: true,
        },
      },
    ]);
    await page.click("#settings-back-button");
    await page.waitForSelector("#app .quick-shell");
    assert.match(await page.textContent(".quick-hero h1"), /^Good (morning|afternoon|evening), Ana\.$/);
    assert.deepEqual(errors, []);
    await close();
  });

  test("bad values are answered with their sentence and the form keeps what was typed", async () => {
    const sentences = [
      "The greeting name can be at most 40 characters long.",
      "The greeting name cannot hold line breaks or control characters. The background check must be off (0) or every 5, 15 or 60 minutes.",
    ];
    for (const sentence of sentences) {
      const { page, close } = await openSettings(answersFor(report, { set_settings: { error: sentence } }));
      const typed = "A".repeat(41);
      await page.fill("input[name=greetingName]", typed);
      await page.click("#settings-save-button");
      await page.waitForSelector(".settings-error");
      assert.equal(await page.textContent(".settings-error"), sentence);
      assert.equal(await page.getAttribute(".settings-error", "role"), "alert");
      assert.equal(await page.inputValue("input[name=greetingName]"), typed);
      await close();
    }
  });

  test("an empty name greets with the account's name", async () => {
    const { page, close } = await openSettings(answersFor(report), () => {
      Object.defineProperty(window, "orvanePlatform", { value: Object.freeze({ givenName: "Robin" }) });
    });
    assert.equal(await page.getAttribute("input[name=greetingName]", "placeholder"), "Robin");
    await page.click("#settings-back-button");
    await page.waitForSelector("#app .quick-shell");
    assert.match(await page.textContent(".quick-hero h1"), /, Robin\.$/);
    await close();
  });

  test("clearing the history asks first and runs only on Continue", async () => {
    const { page, bridge, close } = await openSettings(answersFor(report, { clear_history: { result: null } }));
    await page.click("#clear-history-button");
    await page.waitForSelector("dialog.action-confirmation");
    await page.click("dialog.action-confirmation .secondary-button");
    await page.waitForSelector("dialog.action-confirmation", { state: "detached" });
    assert.equal((await bridge.calls("clear_history")).length, 0);
    await page.click("#clear-history-button");
    await page.click("dialog.action-confirmation .danger-button");
    await page.waitForSelector(".settings-message");
    assert.equal(await page.textContent(".settings-message"), "History cleared.");
    assert.deepEqual((await bridge.calls("clear_history")).map((call) => call.args), [{}]);
    await close();
  });
});
