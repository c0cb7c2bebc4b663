// The page shell's refresh cycle: activation, the in-flight mark, quiet and visible failures, the
// 60-second timer and what stops it, the three native events, and the menu-bar score.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import {
  blurWindow,
  focusWindow,
  loadFixture,
  openPage,
  setDocumentHidden,
  startSuite,
} from "./support/harness.mjs";
import { answersFor } from "./support/today_reports.mjs";

const MISSED = "The last live check missed. Orvane will try again when reopened or refreshed.";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

const rootKind = (page) =>
  page.evaluate(() => {
    const first = document.querySelector("#app > *");
    if (!first) return "empty";
    for (const kind of ["loading-shell", "error-shell", "today-shell", "quick-shell"]) {
      if (first.classList.contains(kind)) return kind;
    }
    return first.className;
  });

// Runs `trigger` and waits for the score update that ends the refresh it starts.
async function refreshEnds(bridge, trigger) {
  const before = (await bridge.calls("update_tray_score")).length;
  await trigger();
  await bridge.waitForCalls("update_tray_score", before + 1);
}

describe("activation", () => {
  test("loading fetches nothing; the first focus shows the loading screen, then the Quick check-in view", async () => {
    const { page, bridge, errors, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), { get_today_orvane: { hold: true } }),
    });
    // The page script has run to its end: it listens to the native events.
    for (const event of ["orvane-refresh", "orvane-show-today", "orvane-show-quick-checkin"]) {
      assert.equal(await bridge.listenerCount(event), 1, event);
    }
    assert.deepEqual(await bridge.calls(), []);
    assert.equal(await rootKind(page), "empty");

    await focusWindow(page);
    await page.waitForSelector("#app .loading-shell .loading-card");
    assert.equal(
      await page.textContent(".loading-card h1"),
      "Checking whether you can keep working.",
    );
    await bridge.release("get_today_orvane", { result: loadFixture("today_healthy") });
    await page.waitForSelector("#app .quick-shell");
    assert.deepEqual(await bridge.calls("get_today_orvane"), [{ command: "get_today_orvane", args: {} }]);
    assert.deepEqual(errors, []);
    await close();
  });

  test("a show event before any report runs the activation in the chosen view", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), { get_today_orvane: { hold: true } }),
    });
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .loading-shell");
    await bridge.release("get_today_orvane", { result: loadFixture("today_healthy") });
    await page.waitForSelector("#app .today-shell");
    await close();
  });

  test("two triggers in quick succession make one request; the second is lost", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), { get_today_orvane: { hold: true } }),
    });
    // Each trigger is handled while it is sent: a refresh asks for its report at once.
    await focusWindow(page);
    await focusWindow(page);
    await bridge.fire("orvane-refresh");
    await bridge.fire("orvane-show-today");
    assert.equal((await bridge.calls("get_today_orvane")).length, 1);
    await bridge.release("get_today_orvane", { result: loadFixture("today_healthy") });
    await page.waitForSelector("#app .today-shell");
    await bridge.waitForCalls("update_tray_score", 1);
    assert.equal((await bridge.calls("get_today_orvane")).length, 1);
    assert.equal(await bridge.heldCount("get_today_orvane"), 0);
    await close();
  });

  test("a show event with a report draws that view at once, then refreshes quietly", async () => {
    const healthy = loadFixture("today_healthy");
    const { page, bridge, close } = await openPage(suite, { answers: answersFor(healthy) });
    await focusWindow(page);
    await page.waitForSelector("#app .quick-shell");
    await bridge.setAnswer("get_today_orvane", { hold: true });
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .today-shell");
    assert.equal(await bridge.heldCount("get_today_orvane"), 1);
    await bridge.release("get_today_orvane", { result: loadFixture("today_critical") });
    await page.waitForSelector('#app .today-shell[data-state="critical"]');
    await bridge.fire("orvane-show-quick-checkin");
    await page.waitForSelector("#app .quick-shell");
    await close();
  });
});

describe("failures", () => {
  test("a failed first refresh shows the error screen; Try again loads again", async () => {
    const failure = "Orvane could not read your local system data yet. top <b>failed</b>.";
    const { page, bridge, errors, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), { get_today_orvane: { error: failure } }),
    });
    await focusWindow(page);
    await page.waitForSelector("#app .error-shell");
    assert.equal(await page.textContent(".error-shell h1"), "Orvane could not refresh yet.");
    assert.equal(await page.textContent(".error-message"), failure);
    assert.equal(await page.locator(".error-message b").count(), 0);

    await bridge.setAnswer("get_today_orvane", [{ hold: true }]);
    await page.click("#retry-button");
    await page.waitForSelector("#app .loading-shell");
    await bridge.release("get_today_orvane", { result: loadFixture("today_healthy") });
    await page.waitForSelector("#app .quick-shell");
    assert.deepEqual(errors, []);
    await close();
  });

  test("a quiet failure keeps the report and says the check missed; the message outlives later refreshes", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy")),
    });
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .today-shell");
    assert.equal(await page.locator(".care-message").count(), 0);

    await bridge.setAnswer("get_today_orvane", { error: "The tool did not answer." });
    await focusWindow(page);
    await page.waitForSelector(".care-message");
    assert.equal(await page.textContent(".care-panel .care-message"), MISSED);
    assert.equal(await page.getAttribute(".care-message", "role"), "status");
    assert.equal(await rootKind(page), "today-shell");

    await bridge.setAnswer("get_today_orvane", { result: loadFixture("today_attention") });
    await bridge.fire("orvane-refresh");
    await page.waitForSelector('#app .today-shell[data-state="attention"]');
    assert.equal(await page.textContent(".care-message"), MISSED);
    await close();
  });

  test("a visible refresh that fails replaces the view with the error screen", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy")),
    });
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .today-shell");
    await bridge.setAnswer("get_today_orvane", [{ hold: true }, { error: "Sampling failed." }]);
    await page.click("#today-refresh-button");
    // Before the answer: the view redrawn from the old report, not the loading screen.
    await bridge.waitForCalls("get_today_orvane", 2);
    assert.equal(await rootKind(page), "today-shell");
    await bridge.release("get_today_orvane", { error: "Sampling failed." });
    await page.waitForSelector("#app .error-shell");
    assert.equal(await page.textContent(".error-message"), "Sampling failed.");
    await close();
  });

  test("the menu-bar refresh event fails visibly too", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy")),
    });
    await focusWindow(page);
    await page.waitForSelector("#app .quick-shell");
    await bridge.setAnswer("get_today_orvane", { error: "Sampling failed." });
    await bridge.fire("orvane-refresh");
    await page.waitForSelector("#app .error-shell");
    await close();
  });
});

describe("timer", () => {
  test("ticks every 60 seconds quietly; blur, hiding and unload stop it; focus restarts it", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy")),
      clock: new Date("2026-03-02T09:00:00Z"),
    });
    // Far enough ahead that a slow page load has not passed it yet.
    await page.clock.pauseAt(new Date("2026-03-02T09:00:30Z"));
    const count = async () => (await bridge.calls("get_today_orvane")).length;

    await focusWindow(page);
    await page.waitForSelector("#app .quick-shell");
    assert.equal(await count(), 1);
    await page.clock.runFor(59_000);
    assert.equal(await count(), 1);
    await bridge.setAnswer("get_today_orvane", { hold: true });
    await page.clock.runFor(1_000);
    assert.equal(await count(), 2);
    // A tick is quiet: nothing changes on screen while it waits.
    assert.equal(await rootKind(page), "quick-shell");
    await bridge.release("get_today_orvane", { result: loadFixture("today_attention") });
    await page.waitForSelector('#app .quick-shell[data-state="attention"]');

    await bridge.setAnswer("get_today_orvane", { result: loadFixture("today_healthy") });
    await blurWindow(page);
    await page.clock.runFor(180_000);
    assert.equal(await count(), 2);

    await focusWindow(page);
    await page.waitForSelector('#app .quick-shell[data-state="healthy"]');
    assert.equal(await count(), 3);
    await page.clock.runFor(60_000);
    assert.equal(await count(), 4);

    await setDocumentHidden(page, true);
    await page.clock.runFor(120_000);
    assert.equal(await count(), 4);
    await refreshEnds(bridge, () => setDocumentHidden(page, false));
    assert.equal(await count(), 5);
    // Focus while hidden does nothing.
    await setDocumentHidden(page, true);
    await focusWindow(page);
    await page.clock.runFor(60_000);
    assert.equal(await count(), 5);

    await refreshEnds(bridge, () => setDocumentHidden(page, false));
    assert.equal(await count(), 6);
    await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
    await page.clock.runFor(120_000);
    assert.equal(await count(), 6);
    await close();
  });

  test("starting the timer twice keeps one timer", async () => {
    const { page, bridge, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy")),
      clock: new Date("2026-03-02T09:00:00Z"),
    });
    // Far enough ahead that a slow page load has not passed it yet.
    await page.clock.pauseAt(new Date("2026-03-02T09:00:30Z"));
    await focusWindow(page);
    await page.waitForSelector("#app .quick-shell");
    await bridge.fire("orvane-show-today");
    await bridge.fire("orvane-refresh");
    await focusWindow(page);
    await bridge.waitUntilAnswered();
    await bridge.clearCalls();
    await page.clock.runFor(60_000);
    assert.equal((await bridge.calls("get_today_orvane")).length, 1);
    await close();
  });
});

describe("menu-bar score", () => {
  const cases = [
    { name: "the report's own label", minutesLabel: "52m", remaining: 52, expected: "52m" },
    { name: "125 minutes", minutesLabel: "", remaining: 125, expected: "2h 05m" },
    { name: "59 minutes", minutesLabel: "", remaining: 59, expected: "59m" },
    { name: "60 minutes", minutesLabel: "", remaining: 60, expected: "1h 00m" },
  ];
  for (const { name, minutesLabel, remaining, expected } of cases) {
    test(`sends the score, the state and the flow label: ${name}`, async () => {
      const report = loadFixture("today_attention");
      report.focusPrediction.menuBarState.minutesLabel = minutesLabel;
      report.focusPrediction.remainingMinutes = remaining;
      const { page, bridge, close } = await openPage(suite, { answers: answersFor(report) });
      await focusWindow(page);
      const [call] = await bridge.waitForCalls("update_tray_score");
      assert.deepEqual(call.args, {
        systemScore: 57,
        healthState: "attention",
        flowRemainingLabel: expected,
      });
      await close();
    });
  }

  test("a failed score update is ignored", async () => {
    const { page, bridge, errors, close } = await openPage(suite, {
      answers: answersFor(loadFixture("today_healthy"), {
        update_tray_score: { error: "No status item." },
      }),
    });
    await focusWindow(page);
    await bridge.waitForAnswers("update_tray_score", 1);
    assert.equal(await rootKind(page), "quick-shell");
    assert.deepEqual(errors, []);
    await close();
  });
});
