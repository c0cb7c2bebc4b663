// Care in the Today view: the care and browser action flows (confirm, measure, act, measure,
// refresh) and their failure paths; Later and Ignore with the care state in local storage.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { loadFixture, openPage, startSuite, waitInPage } from "./support/harness.mjs";
import { answersFor, careApp, flowOrder, recoveryCheck, reportWithApps } from "./support/today_reports.mjs";

const CARE_KEY = "orvane-care-state-v1";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function openToday(report, overrides = {}, options = {}) {
  const opened = await openPage(suite, { answers: answersFor(report, overrides), ...options });
  await opened.bridge.fire("orvane-show-today");
  await opened.page.waitForSelector("#app .today-shell");
  return opened;
}

async function answerDialog(page, choice) {
  const dialog = page.locator("dialog.action-confirmation");
  await dialog.waitFor();
  const question = await dialog.locator(".confirmation-details").textContent();
  await dialog.getByRole("button", { name: choice }).click();
  await dialog.waitFor({ state: "detached" });
  return question;
}

const careMessage = (page, text) => page.locator(".care-message", { hasText: text }).waitFor();
const careState = (page) => page.evaluate((key) => localStorage.getItem(key), CARE_KEY);

// Clicks `selector` and waits until the click has reached the document, that is, until the page's
// own click handler (on the root, inside it) has run.
async function clickThrough(page, selector) {
  await page.evaluate(() => {
    window.__testClicks = 0;
    document.addEventListener("click", () => (window.__testClicks += 1), { once: true });
  });
  await page.click(selector);
  await waitInPage(page, () => window.__testClicks === 1, `the click on ${selector} never reached the document`);
}

describe("care action flow", () => {
  test("confirm, measure, act, measure, then a visible refresh", async () => {
    const report = loadFixture("today_critical");
    const { page, bridge, errors, close } = await openToday(report, {
      check_recovery: [{ hold: true }, { result: recoveryCheck(30) }],
      perform_care_action: { result: "Finder restarted." },
    });
    await bridge.clearCalls();
    await page.click('.care-task [data-care-action="restartFinder:Finder"]');
    assert.equal(
      await answerDialog(page, "Continue"),
      "Orvane will ask macOS to restart finder for Finder. Save unfinished work first; unsaved entries can be lost. Continue?",
    );
    await careMessage(page, "Working on Finder...");
    // Nothing is asked of macOS before the first measurement is in.
    await bridge.waitForCalls("check_recovery", 1);
    assert.deepEqual(flowOrder(await bridge.calls()), ["check_recovery"]);
    await bridge.release("check_recovery", { result: recoveryCheck(40) });

    await bridge.waitForCalls("get_today_orvane", 1);
    await careMessage(page, "Finder restarted.");
    assert.deepEqual(flowOrder(await bridge.calls()), [
      "check_recovery",
      "perform_care_action",
      "check_recovery",
      "get_today_orvane",
    ]);
    assert.deepEqual((await bridge.calls("perform_care_action"))[0].args, {
      actionKind: "restartFinder",
      target: "Finder",
    });
    await page.waitForSelector("#app .today-shell");
    assert.deepEqual(errors, []);
    await close();
  });

  test("declining changes nothing", async () => {
    const { page, bridge, close } = await openToday(loadFixture("today_critical"));
    await bridge.clearCalls();
    await page.click('.care-task [data-care-action="restartFinder:Finder"]');
    // The dialog goes away in the same step that hands the answer to the flow, so whatever the
    // flow would do next has been done once it is gone.
    await answerDialog(page, "Cancel");
    assert.deepEqual(flowOrder(await bridge.calls()), []);
    assert.equal(await page.locator(".care-message").count(), 0);
    await close();
  });

  test("a failed action shows its text; no second measurement and no refresh", async () => {
    const failure = "Finder could not be restarted: <not allowed>.";
    const { page, bridge, close } = await openToday(loadFixture("today_critical"), {
      perform_care_action: { error: failure },
    });
    await bridge.clearCalls();
    await page.click('.care-task [data-care-action="restartFinder:Finder"]');
    await answerDialog(page, "Continue");
    await careMessage(page, failure);
    // Whatever follows the failed action has run once its answer is in.
    await bridge.waitForAnswers("perform_care_action", 1);
    assert.deepEqual(flowOrder(await bridge.calls()), ["check_recovery", "perform_care_action"]);
    assert.equal(await page.textContent(".care-message"), failure);
    await close();
  });

  test("a failed measurement does not stop the action", async () => {
    const { page, bridge, close } = await openToday(loadFixture("today_critical"), {
      check_recovery: { error: "top failed." },
      perform_care_action: { result: "Finder restarted." },
    });
    await bridge.clearCalls();
    await page.click('.care-task [data-care-action="restartFinder:Finder"]');
    await answerDialog(page, "Continue");
    await bridge.waitForCalls("get_today_orvane", 1);
    assert.deepEqual(flowOrder(await bridge.calls()), [
      "check_recovery",
      "perform_care_action",
      "check_recovery",
      "get_today_orvane",
    ]);
    await close();
  });

  test("the refresh at the end is visible: its failure shows the error screen", async () => {
    const { page, bridge, close } = await openToday(loadFixture("today_critical"), {
      perform_care_action: { result: "Finder restarted." },
    });
    await bridge.setAnswer("get_today_orvane", { error: "Sampling failed." });
    await page.click('.care-task [data-care-action="restartFinder:Finder"]');
    await answerDialog(page, "Continue");
    await page.waitForSelector("#app .error-shell");
    assert.equal(await page.textContent(".error-message"), "Sampling failed.");
    await close();
  });

  test("from the detail panel: the panel closes and the result text stays literal", async () => {
    const report = reportWithApps([careApp("Safari", "quitApp", { actionLabel: "Quit Safari" })]);
    const { page, bridge, close } = await openToday(report, {
      perform_care_action: { result: "Safari <i>quit</i>." },
    });
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "quitApp:Safari";
      shared.renderCurrentView();
    });
    await page.click(".application-detail-panel [data-care-action]");
    assert.equal(
      await answerDialog(page, "Continue"),
      "Orvane will ask macOS to quit safari for Safari. Save unfinished work first; unsaved entries can be lost. Continue?",
    );
    await careMessage(page, "Safari <i>quit</i>.");
    assert.equal(await page.locator(".application-detail-panel").count(), 0);
    assert.equal(await page.locator(".care-message i").count(), 0);
    assert.deepEqual((await bridge.calls("perform_care_action"))[0].args, { actionKind: "quitApp", target: "Safari" });
    await close();
  });

  test("an application without an action does nothing", async () => {
    const report = reportWithApps([careApp("Slack", "none", { careLabel: "No action needed today" })]);
    const { page, bridge, close } = await openToday(report);
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "none:Slack";
      shared.renderCurrentView();
    });
    await bridge.clearCalls();
    await clickThrough(page, ".application-detail-panel [data-care-action]");
    assert.equal(await page.locator("dialog").count(), 0);
    assert.deepEqual(flowOrder(await bridge.calls()), []);
    await close();
  });

  const browsers = [
    { value: "Google Chrome: 6.9 GB RAM", headline: "Google Chrome is heavy.", kind: "restartApp", target: "Google Chrome", verb: "restart" },
    { value: "Safari 2 GB", headline: "Safari looks busy.", kind: "quitApp", target: "Safari", verb: "quit" },
  ];
  for (const { value, headline, kind, target, verb } of browsers) {
    test(`browser action flow: ${target}`, async () => {
      const report = reportWithApps([], "today_critical");
      report.browserHealth = { ...report.browserHealth, value, headline };
      const { page, bridge, close } = await openToday(report, {
        perform_care_action: { result: `${target} done.` },
      });
      await bridge.clearCalls();
      await page.click("[data-browser-action]");
      assert.equal(
        await answerDialog(page, "Continue"),
        `Orvane will ask macOS to ${verb} ${target}. Save unfinished work first; unsaved entries can be lost. Continue?`,
      );
      await bridge.waitForCalls("get_today_orvane", 1);
      assert.deepEqual(flowOrder(await bridge.calls()), [
        "check_recovery",
        "perform_care_action",
        "check_recovery",
        "get_today_orvane",
      ]);
      assert.deepEqual((await bridge.calls("perform_care_action"))[0].args, { actionKind: kind, target });
      await close();
    });
  }
});

describe("Later and Ignore", () => {
  const apps = () => [
    careApp("Quiet", "restartApp", { showOpportunity: false }),
    careApp("Idle", "none"),
    careApp("Alpha", "restartApp"),
    careApp("Beta", "quitApp"),
  ];
  const suggested = (page) => page.locator(".care-task[aria-label='Application'] .task-name").textContent();
  const redraw = async (page, bridge) => {
    await bridge.fire("orvane-show-today");
    await page.waitForSelector("#app .today-shell");
  };

  test("Later hides the suggestion for exactly 30 minutes; the next one takes its place", async () => {
    const start = Date.parse("2026-03-02T10:00:00Z");
    const { page, bridge, close } = await openToday(reportWithApps(apps(), "today_healthy"), {}, { clock: start });
    await page.clock.setFixedTime(start + 1000);
    assert.equal(await suggested(page), "Alpha");

    await page.click('.care-task [data-care-remind="restartApp:Alpha"]');
    await careMessage(page, "Alpha will reappear in 30 minutes.");
    assert.deepEqual(JSON.parse(await careState(page)), { "restartApp:Alpha": { remindUntil: start + 1000 + 1_800_000 } });
    assert.equal(await suggested(page), "Beta");

    await page.clock.setFixedTime(start + 1000 + 1_799_999);
    await redraw(page, bridge);
    assert.equal(await suggested(page), "Beta");
    await page.clock.setFixedTime(start + 1000 + 1_800_000);
    await redraw(page, bridge);
    assert.equal(await suggested(page), "Alpha");
    await close();
  });

  test("Ignore hides the suggestion until the UTC date changes, in the middle of a local day", async () => {
    // 15:00 in Los Angeles is 23:00 UTC.
    const start = Date.parse("2026-03-02T23:00:00Z");
    const report = reportWithApps(apps().slice(2, 3), "today_healthy");
    const { page, bridge, close } = await openToday(report, {}, { clock: start, timezoneId: "America/Los_Angeles" });
    await page.clock.setFixedTime(start + 1000);
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "restartApp:Alpha";
      shared.renderCurrentView();
    });
    await page.click('.application-detail-panel [data-care-ignore="restartApp:Alpha"]');
    await careMessage(page, "Alpha hidden for today.");
    assert.equal(await page.locator(".application-detail-panel").count(), 0);
    assert.deepEqual(JSON.parse(await careState(page)), { "restartApp:Alpha": { ignoredOn: "2026-03-02" } });
    assert.equal(await page.locator(".care-task").count(), 0);
    // A healthy report with nothing to offer: the calm panel, carrying the message.
    assert.equal(await page.textContent(".calm-panel .care-message"), "Alpha hidden for today.");

    await page.clock.setFixedTime(Date.parse("2026-03-02T23:59:59Z"));
    await redraw(page, bridge);
    assert.equal(await page.locator(".care-task").count(), 0);
    await page.clock.setFixedTime(Date.parse("2026-03-03T00:00:00Z"));
    await redraw(page, bridge);
    assert.equal(await suggested(page), "Alpha");
    await close();
  });

  test("an unreadable care state counts as empty and is overwritten; other entries are kept", async () => {
    for (const [stored, expectedOthers] of [
      ["{not json", {}],
      ["[1,2]", {}],
      [JSON.stringify({ "quitApp:Other": { ignoredOn: "1999-01-01" } }), { "quitApp:Other": { ignoredOn: "1999-01-01" } }],
    ]) {
      const { page, close } = await openToday(reportWithApps(apps(), "today_healthy"), {}, { storage: { [CARE_KEY]: stored } });
      assert.equal(await suggested(page), "Alpha");
      await page.click('.care-task [data-care-remind="restartApp:Alpha"]');
      await careMessage(page, "Alpha will reappear in 30 minutes.");
      const state = JSON.parse(await careState(page));
      assert.deepEqual(Object.keys(state).sort(), [...Object.keys(expectedOthers), "restartApp:Alpha"].sort());
      for (const [key, entry] of Object.entries(expectedOthers)) assert.deepEqual(state[key], entry);
      assert.equal(typeof state["restartApp:Alpha"].remindUntil, "number");
      await close();
    }
  });

  test("a new choice replaces the earlier entry for the same application", async () => {
    const report = reportWithApps(apps().slice(2, 3), "today_healthy");
    const { page, close } = await openToday(report, {}, {
      storage: { [CARE_KEY]: JSON.stringify({ "restartApp:Alpha": { remindUntil: 1 } }) },
    });
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "restartApp:Alpha";
      shared.renderCurrentView();
    });
    await page.click("[data-care-ignore]");
    await careMessage(page, "Alpha hidden for today.");
    const state = JSON.parse(await careState(page));
    assert.deepEqual(Object.keys(state["restartApp:Alpha"]), ["ignoredOn"]);
    await close();
  });
});
