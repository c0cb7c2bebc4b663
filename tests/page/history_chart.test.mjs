// The score chart a person can read: value axis and state bands, local-time ticks, the line's
// colour by state, each point read under the pointer or with the keys, a table of the same points,
// and the 7- and 30-day ranges drawn from the native side's spans.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { describeViolations, focusWindow, loadFixture, openPage, seriousViolations, startSuite } from "./support/harness.mjs";
import { answersFor } from "./support/today_reports.mjs";

const SHOTS = process.env.ORVANE_PAGE_SHOTS ?? "";
const report = loadFixture("today_attention");
const NOW = Number(report.collectedAt.replace("Unix ", ""));
const ZONE = "America/Los_Angeles";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

function row(at, systemScore) {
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
  };
}

// Every 20 minutes over the day: healthy, a fall to 38, then back up.
const DAY_ROWS = Array.from({ length: 70 }, (_, i) => {
  const at = NOW - 24 * 3600 + (i + 1) * 1200;
  const score = i < 30 ? 80 : i < 40 ? 38 : i < 50 ? 50 : 72;
  return row(at, score);
});

// 30 days in 90-minute spans, one of them falling to a lowest of 12.
const MONTH_SPANS = Array.from({ length: 470 }, (_, i) => {
  const at = Math.floor((NOW - 720 * 3600) / 5400) * 5400 + (i + 2) * 5400;
  return { at, lowest: i === 200 ? 12 : 55, mean: i === 200 ? 30.5 : 66.2, samples: 18 };
});

async function openToday(answers, scheme = "dark") {
  const opened = await openPage(suite, { answers, timezoneId: ZONE });
  await opened.page.emulateMedia({ colorScheme: scheme });
  await focusWindow(opened.page);
  await opened.page.waitForSelector("#app .quick-shell");
  await opened.page.click("#open-today-button");
  await opened.page.waitForSelector("#app .history-plot");
  return opened;
}

function localText(page, seconds, options) {
  return page.evaluate(
    ([at, format]) => new Intl.DateTimeFormat(undefined, format).format(new Date(at * 1000)),
    [seconds, options],
  );
}

test("the day: value axis with bands, local ticks, the line coloured by state, points read by key and pointer", async () => {
  const { page, errors, close } = await openToday(answersFor(report, { get_history: { result: DAY_ROWS } }));
  try {
    const panel = page.locator(".history-panel");
    assert.deepEqual(await panel.locator(".history-value-axis text").allTextContents(), ["0", "40", "58", "100"]);
    assert.equal(await panel.locator(".band-attention").count(), 1);
    assert.equal(await panel.locator(".band-critical").count(), 1);

    // Ticks are whole local hours six apart, written as the locale writes a time.
    const ticks = await panel.locator(".history-time-axis text").allTextContents();
    assert.ok(ticks.length >= 3 && ticks.length <= 4, ticks.join(" | "));
    const hours = await page.evaluate(
      ([start, end]) => {
        const out = [];
        for (let at = start; at < end; at += 3600) {
          const date = new Date(at * 1000);
          if (date.getMinutes() === 0 && date.getHours() % 6 === 0) out.push(at);
        }
        return out;
      },
      [Math.ceil((NOW - 24 * 3600) / 3600) * 3600, NOW],
    );
    const expectedTicks = [];
    for (const at of hours) expectedTicks.push(await localText(page, at, { hour: "numeric", minute: "2-digit" }));
    assert.deepEqual(ticks, expectedTicks);

    // The line's paint changes colour at the state thresholds, with the colours of the states.
    const stops = await page.$$eval("#history-state-paint stop", (all) =>
      all.map((stop) => [stop.getAttribute("class"), stop.getAttribute("offset"), getComputedStyle(stop).stopColor]),
    );
    const colour = (name) =>
      page.evaluate((token) => {
        const probe = document.createElement("span");
        probe.style.color = `var(${token})`;
        document.body.append(probe);
        const value = getComputedStyle(probe).color;
        probe.remove();
        return value;
      }, name);
    const [healthy, attention, critical] = [await colour("--score-healthy"), await colour("--attention"), await colour("--critical")];
    assert.deepEqual(
      stops.map(([name, offset]) => [name, Number(offset)]),
      [
        ["paint-healthy", 0],
        ["paint-healthy", 0.425],
        ["paint-attention", 0.425],
        ["paint-attention", 0.605],
        ["paint-critical", 0.605],
        ["paint-critical", 1],
      ],
    );
    assert.deepEqual(stops.map(([, , c]) => c), [healthy, healthy, attention, attention, critical, critical]);
    assert.notEqual(healthy, critical);

    // Keys: Home is the first row, the arrows step, End is the report on screen.
    const plot = panel.locator(".history-plot");
    await plot.focus();
    await page.keyboard.press("Home");
    const first = `${await localText(page, DAY_ROWS[0].at, { hour: "numeric", minute: "2-digit" })}: score 80, healthy`;
    assert.equal(await panel.locator(".history-readout").textContent(), first);
    assert.equal(await plot.getAttribute("aria-valuetext"), first);
    for (let i = 0; i < 31; i += 1) await page.keyboard.press("ArrowRight");
    const fallen = `${await localText(page, DAY_ROWS[31].at, { hour: "numeric", minute: "2-digit" })}: score 38, critical`;
    assert.equal(await plot.getAttribute("aria-valuetext"), fallen);
    assert.equal(await panel.locator(".history-cursor-dot").getAttribute("class"), "history-cursor-dot state-critical");
    await page.keyboard.press("End");
    assert.match(await plot.getAttribute("aria-valuetext"), new RegExp(`: score ${report.systemScore}, needs attention \\(now\\)$`));

    // The pointer reads the point under it: the middle of the plot is the row nearest noon of the range.
    const box = await plot.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const middle = NOW - 12 * 3600;
    const nearest = DAY_ROWS.reduce((best, r) => (Math.abs(r.at - middle) < Math.abs(best.at - middle) ? r : best));
    assert.equal(
      await panel.locator(".history-readout").textContent(),
      `${await localText(page, nearest.at, { hour: "numeric", minute: "2-digit" })}: score ${nearest.systemScore}, ${nearest.systemScore >= 58 ? "healthy" : nearest.systemScore >= 40 ? "needs attention" : "critical"}`,
    );

    // The table holds every point, the report on screen last.
    const table = panel.locator("table.history-table");
    assert.equal(await table.locator("tbody tr").count(), DAY_ROWS.length + 1);
    assert.deepEqual(
      await table.locator("tbody tr").nth(31).locator("td").allTextContents(),
      ["38", "Critical"],
    );
    await panel.locator(".history-table-details summary").click();
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true });
      await page.mouse.move(box.x + box.width * 0.55, box.y + 10);
      await panel.screenshot({ path: join(SHOTS, "history-day-dark.png") });
    }
    // Before axe, which fetches the stylesheets the page's policy refuses.
    assert.deepEqual(errors, []);
    const violations = await seriousViolations(page, ".history-panel");
    assert.deepEqual(violations, [], describeViolations(violations));
  } finally {
    await close();
  }
});

for (const scheme of ["light", "dark"]) {
  test(`30 days (${scheme}): spans asked for once, mean line with the lowest under it, day ticks, no serious axe findings`, async () => {
    const { page, bridge, errors, close } = await openToday(
      answersFor(report, { get_history: { result: DAY_ROWS } }),
      scheme,
    );
    try {
      const panel = page.locator(".history-panel");
      await bridge.setAnswer("get_history", { result: MONTH_SPANS });
      await panel.getByRole("radio", { name: "30 days" }).check();
      await panel.locator("h2", { hasText: "Last 30 days" }).waitFor();
      await panel.locator(".history-range").first().waitFor();
      const calls = (await bridge.calls("get_history")).map((call) => call.args);
      assert.deepEqual(calls.at(-1), { hours: 720, bucketMinutes: 90 });
      assert.equal(calls.filter((args) => args.bucketMinutes !== undefined).length, 1);

      const points = await panel.locator(".history-line").evaluateAll((lines) =>
        lines.reduce((sum, line) => sum + line.getAttribute("points").split(" ").length, 0),
      );
      // Every span, and the report on screen alone: the spans end over six hours before it.
      assert.equal(points, MONTH_SPANS.length);
      assert.equal(await panel.locator("circle.history-point").count(), 1);
      const ticks = await panel.locator(".history-time-axis text").allTextContents();
      assert.ok(ticks.length >= 4 && ticks.length <= 5, ticks.join(" | "));
      const firstTick = await page.evaluate((start) => {
        const date = new Date(start * 1000);
        date.setHours(24, 0, 0, 0);
        return new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" }).format(date);
      }, NOW - 720 * 3600);
      assert.equal(ticks[0], firstTick);

      // The span that fell to 12 is read with its mean and its lowest.
      const plot = panel.locator(".history-plot");
      await plot.focus();
      await page.keyboard.press("Home");
      for (let i = 0; i < 200; i += 1) await page.keyboard.press("ArrowRight");
      assert.match(await plot.getAttribute("aria-valuetext"), /: score 31, lowest 12, critical$/);
      const lowestAt = MONTH_SPANS[200].at + 45 * 60;
      const when = await localText(page, lowestAt, { weekday: "short", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
      assert.equal(await panel.locator(".history-summary").textContent(), `Lowest 12 on ${when}, now ${report.systemScore}`);
      assert.deepEqual(
        await panel.locator("table.history-table tbody tr").nth(200).locator("td").allTextContents(),
        ["31", "12", "Critical"],
      );
      if (SHOTS) {
        mkdirSync(SHOTS, { recursive: true });
        await panel.screenshot({ path: join(SHOTS, `history-month-${scheme}.png`) });
      }
      assert.deepEqual(errors, []);
      const violations = await seriousViolations(page, ".history-panel");
      assert.deepEqual(violations, [], describeViolations(violations));
    } finally {
      await close();
    }
  });
}
