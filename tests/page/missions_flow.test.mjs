// The mission card in the Today view's recovery plan: loading, preview, run, result, telemetry.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const CACHE_ID = "storage-recovery:clear-obsolete-caches";
const TELEMETRY_KEY = "orvane-mission-telemetry-v1";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

function missionAnswers(extra = {}) {
  return { get_orvane_missions: { result: panelFixture("missions") }, ...extra };
}

async function missionCard(page) {
  const card = page.locator(".storage-recovery-panel");
  await card.waitFor();
  return card;
}

// Runs `trigger` and waits for the score update that ends the refresh it starts (after its render).
async function afterRefresh(bridge, trigger) {
  const before = (await bridge.calls("update_tray_score")).length;
  await trigger();
  await bridge.waitForCalls("update_tray_score", before + 1);
}

function row(page, actionId) {
  return page.locator(`[data-mission-card="${actionId}"]`);
}

describe("loader", () => {
  test("shows the loading panel, then the card; a failed load shows the error panel until Try again", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_orvane_missions: [{ hold: true }, { error: "Could not list <Trash>." }, { result: panelFixture("missions") }],
    });
    try {
      await page.getByRole("heading", { name: "Checking today's best mission." }).waitFor();
      await bridge.release("get_orvane_missions", { error: "Home folder unavailable" });
      await page.getByRole("heading", { name: "Today's mission could not be checked yet." }).waitFor();
      assert.equal(await page.locator(".mission-error-text").textContent(), "Home folder unavailable");
      // Renders do not reload after a failure; only Try again does. The score update follows the
      // refresh's render, which is where a reload would have been asked for.
      await afterRefresh(bridge, () => bridge.fire("orvane-refresh"));
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
      await page.locator("[data-mission-retry]").click();
      await page.getByRole("heading", { name: "Today's mission could not be checked yet." }).waitFor();
      assert.equal(await page.locator(".mission-error-text").textContent(), "Could not list <Trash>.");
      await page.locator("[data-mission-retry]").click();
      const card = await missionCard(page);
      await card.getByRole("heading", { name: "I found 5.6 GB that appears safe to recover." }).waitFor();
      assert.equal((await bridge.calls("get_orvane_missions")).length, 3);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("no mission on offer is asked for again once a minute, not at every render", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      { get_orvane_missions: { result: { topMission: null, otherOpportunities: [] } } },
      { clock: new Date("2026-12-16T10:00:00") },
    );
    try {
      await bridge.waitForCalls("get_orvane_missions", 1);
      await bridge.fire("orvane-refresh");
      await bridge.waitForCalls("update_tray_score", 2);
      await page.clock.runFor(30_000);
      await bridge.fire("orvane-refresh");
      await bridge.waitForCalls("update_tray_score", 3);
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
      assert.equal(await page.locator(".storage-recovery-panel").count(), 0);
      await page.clock.runFor(31_000);
      await bridge.waitForCalls("get_orvane_missions", 2);
    } finally {
      await close();
    }
  });

  test("a snoozed mission neither loads nor shows", async () => {
    const { page, bridge, close } = await openToday(suite, missionAnswers(), {
      storage: { "orvane-mission-later-until": String(Date.now() + 600_000) },
    });
    try {
      // The first render of the report, where the mission would be asked for, came before this.
      await bridge.waitForCalls("update_tray_score", 1);
      assert.equal((await bridge.calls("get_orvane_missions")).length, 0);
      assert.equal(await page.locator(".storage-recovery-panel").count(), 0);
    } finally {
      await close();
    }
  });

  test("a mission without actions leaves the slot to the care tasks", async () => {
    const { page, bridge, close } = await openToday(suite);
    try {
      // Drawn as soon as its answer is in.
      await bridge.waitForAnswers("get_orvane_missions", 1);
      assert.equal(await page.locator(".storage-recovery-panel").count(), 0);
      // A loaded (calm) mission is not asked for again at later renders.
      await afterRefresh(bridge, () => bridge.fire("orvane-refresh"));
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
    } finally {
      await close();
    }
  });
});

describe("card", () => {
  test("tiles, action rows, safety words and button texts", async () => {
    const { page, errors, close } = await openToday(suite, missionAnswers());
    try {
      const card = await missionCard(page);
      const tiles = await card.locator(".mission-tiles .mission-tile").allTextContents();
      assert.deepEqual(tiles, [
        "StatusReady",
        "SafetySafe",
        "Estimated timeDepends on the selected files",
        "You'll recoverRecover 5.6 GB without affecting personal files.",
        "What you'll noticeReview each action before continuing",
      ]);
      const rows = card.getByRole("list", { name: "Mission actions" }).locator(".storage-action-row");
      assert.equal(await rows.count(), 3);
      const texts = await rows.locator(".storage-action-title").allTextContents();
      assert.deepEqual(texts, ["Empty Trash", "Remove old installers", "Clean temporary files"]);
      assert.deepEqual(await rows.locator(".storage-action-label").allTextContents(), [
        "Trash",
        "Old installers",
        "Temporary files",
      ]);
      assert.deepEqual(await rows.locator("[data-mission-run]").allTextContents(), ["Empty now", "Remove now", "Clean now"]);
      assert.deepEqual(await rows.locator(".safety-line strong").allTextContents(), ["Very safe", "Very safe", "Safe"]);
      assert.equal(await rows.first().locator(".storage-action-benefit").textContent(), "Recover 3.2 GB");
      const toggle = rows.first().locator("[data-mission-toggle-details]");
      assert.equal(await toggle.getAttribute("aria-expanded"), "false");
      assert.equal(await toggle.getAttribute("aria-label"), "Show details for Empty Trash");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("confidence words: high wins over medium, anything else needs review", async () => {
    const missions = panelFixture("missions");
    const confidences = ["very high", "medium-high", "Low"];
    missions.topMission.actions.forEach((action, index) => {
      action.confidence = confidences[index];
    });
    const { page, close } = await openToday(suite, { get_orvane_missions: { result: missions } });
    try {
      const card = await missionCard(page);
      assert.deepEqual(await card.locator(".safety-line strong").allTextContents(), ["Very safe", "Very safe", "Needs review"]);
      assert.equal(
        await card.locator(".safety-line.needs-review").textContent(),
        "Needs review Review the details before cleaning.",
      );
    } finally {
      await close();
    }
  });
});

describe("preview", () => {
  test("Details opens the preview once; a row click closes it; markup from the native side stays text", async () => {
    const { page, bridge, errors, close } = await openToday(
      suite,
      missionAnswers({ preview_mission_action: { result: panelFixture("preview_trash") } }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-toggle-details]").click();
      const preview = page.getByRole("region", { name: "Empty Trash preview" });
      await preview.waitFor();
      assert.equal((await bridge.calls("preview_mission_action")).length, 1, "the button click must not reach the row");
      const toggle = row(page, TRASH_ID).locator("[data-mission-toggle-details]");
      assert.equal(await toggle.textContent(), "Hide details");
      assert.equal(await toggle.getAttribute("aria-expanded"), "true");
      assert.equal(await toggle.getAttribute("aria-label"), "Hide details for Empty Trash");
      assert.match(await row(page, TRASH_ID).getAttribute("class"), /is-expanded/);
      assert.equal(await preview.locator("h3, h4").first().textContent(), "Items already placed in Trash.");
      assert.equal(await preview.locator(".mission-omitted").count(), 0);
      // Both disclosures start closed; opened by mouse or keyboard, each lists every file as text.
      const disclosures = preview.locator("details.mission-disclosure");
      const openStates = () => disclosures.evaluateAll((list) => list.map((d) => d.open));
      assert.deepEqual(await openStates(), [false, false]);
      await preview.locator("summary", { hasText: "Files affected" }).click();
      await preview.locator("summary", { hasText: "Show technical details" }).press("Enter");
      assert.deepEqual(await openStates(), [true, true]);
      assert.deepEqual(await preview.locator(".mission-file strong").allTextContents(), [
        'Old <Project> & "Drafts".zip',
        "Screen Recording 2026-11-02.mov",
        "Photos export",
      ]);
      const technical = preview.locator(".mission-technical-file").first();
      assert.equal(await technical.locator("strong").textContent(), 'Old <Project> & "Drafts".zip');
      assert.equal(await technical.locator(".mission-path").textContent(), '~/.Trash/Old <Project> & "Drafts".zip');
      assert.equal(await preview.locator(".mission-technical-file").count(), 3);
      // The next render keeps them as the user left them, rows and all.
      await page.locator("#today-refresh-button").click();
      // The tray update follows the render of the refreshed report.
      await bridge.waitForCalls("update_tray_score", 2);
      assert.deepEqual(await openStates(), [true, true]);
      assert.equal(await preview.locator(".mission-file").count(), 3);
      await preview.locator("summary", { hasText: "Files affected" }).click();
      await bridge.fire("orvane-refresh");
      await bridge.waitForCalls("update_tray_score", 3);
      assert.deepEqual(await openStates(), [false, true]);
      await row(page, TRASH_ID).locator(".storage-action-what").click();
      await preview.waitFor({ state: "detached" });
      assert.equal((await bridge.calls("preview_mission_action")).length, 1);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("empty previews, one omitted item and 200 omitted items", async () => {
    const one = panelFixture("preview_trash");
    one.omittedCount = 1;
    const none = panelFixture("preview_trash");
    none.files = [];
    const { page, bridge, close } = await openToday(
      suite,
      missionAnswers({
        preview_mission_action: [{ result: one }, { result: panelFixture("preview_caches_500") }, { result: none }],
      }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-toggle-details]").click();
      await page.getByText("There is 1 more item not shown here.").waitFor({ state: "attached" });

      await row(page, CACHE_ID).locator("[data-mission-toggle-details]").click();
      const cachePreview = page.getByRole("region", { name: "Clear obsolete caches preview" });
      await cachePreview.waitFor();
      await cachePreview.locator("summary", { hasText: "Files affected" }).click();
      assert.equal(await cachePreview.locator(".mission-file").count(), 500);
      assert.equal(await cachePreview.locator(".mission-omitted").textContent(), "There are 200 more items not shown here.");
      assert.equal(
        await cachePreview.locator("dd").last().textContent(),
        "Applications may open slightly slower the first time after cleaning.",
      );

      await row(page, CACHE_ID).locator("[data-mission-toggle-details]").click();
      await cachePreview.waitFor({ state: "detached" });
      await row(page, TRASH_ID).locator("[data-mission-toggle-details]").click();
      await bridge.waitForCalls("preview_mission_action", 3);
      const emptyPreview = page.getByRole("region", { name: "Empty Trash preview" });
      await emptyPreview.waitFor();
      for (const summary of await emptyPreview.locator("summary").all()) await summary.click();
      assert.deepEqual(await emptyPreview.locator(".mission-file-empty").allTextContents(), [
        "No files found for this action.",
        "No technical file details available.",
      ]);
    } finally {
      await close();
    }
  });
});

describe("run", () => {
  test("preview, confirm, run, reload missions, quiet refresh; the result panel and telemetry", async () => {
    const reloaded = panelFixture("missions");
    const { page, bridge, errors, close } = await openToday(
      suite,
      missionAnswers({
        get_orvane_missions: [{ result: panelFixture("missions") }, { result: reloaded }],
        preview_mission_action: { result: panelFixture("preview_trash") },
        run_mission_action: { hold: true },
      }),
    );
    try {
      await missionCard(page);
      await bridge.clearCalls();
      await row(page, TRASH_ID).locator("[data-mission-run]").click();
      const question = await answerConfirmation(page, "Continue");
      assert.equal(
        question,
        "Empty Trash: permanently remove these 3 items?\n\n" +
          '~/.Trash/Old <Project> & "Drafts".zip\n~/.Trash/Screen Recording 2026-11-02.mov\n~/.Trash/Photos export\n\n' +
          "This cannot be undone. Files changed since this preview will be skipped. Continue?",
      );
      // While the run is in flight: Running, the progress bar, a disabled "Cleaning..." button.
      await row(page, TRASH_ID).getByRole("progressbar", { name: "Cleaning" }).waitFor();
      assert.equal(await row(page, TRASH_ID).locator("[data-mission-run]").textContent(), "Cleaning...");
      assert.equal(await row(page, TRASH_ID).locator("[data-mission-run]").isDisabled(), true);
      assert.equal(await page.locator(".care-message").textContent(), "Empty Trash is cleaning now.");
      assert.equal(await page.locator(".timeline-dot").first().getAttribute("data-status"), "running");
      assert.deepEqual(await bridge.commandOrder(), ["preview_mission_action", "run_mission_action"]);
      // A quiet refresh meanwhile keeps the running state on screen.
      await bridge.fire("orvane-show-today");
      await bridge.waitForCalls("update_tray_score", 1);
      await row(page, TRASH_ID).getByRole("progressbar", { name: "Cleaning" }).waitFor();
      await bridge.clearCalls();

      await bridge.release("run_mission_action", { result: panelFixture("result_success") });
      const result = page.getByRole("region", { name: "Empty Trash result" });
      await result.waitFor();
      await bridge.waitForCalls("update_tray_score", 1);
      // The chart's rows and the settings follow reports; they are not part of this flow.
      const order = (await bridge.commandOrder()).filter((command) => !["get_history", "get_settings"].includes(command));
      assert.deepEqual(order, ["get_orvane_missions", "get_today_orvane", "update_tray_score"]);
      assert.equal(await result.locator("h3").textContent(), "✓ Empty Trash complete.");
      assert.equal(await result.locator(".mission-verification").textContent(), "Your Mac now has 52.0 GB available.");
      assert.equal(await page.locator(".care-message").textContent(), "Empty Trash complete. Recovered 3.0 GB.");
      assert.equal(await row(page, TRASH_ID).locator("[data-mission-run]").textContent(), "Done");
      assert.equal(await row(page, TRASH_ID).locator("[data-mission-run]").isDisabled(), true);
      assert.equal(await page.locator(".mission-tile").first().textContent(), "StatusCompleted");

      const telemetry = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), TELEMETRY_KEY));
      assert.deepEqual(
        telemetry.map((record) => Object.keys(record)),
        [
          ["missionId", "actionId", "event", "timestamp"],
          ["missionId", "actionId", "event", "timestamp", "durationMs", "verification"],
        ],
      );
      assert.deepEqual(
        telemetry.map((record) => [record.missionId, record.actionId, record.event]),
        [
          ["storage-recovery", TRASH_ID, "Mission started"],
          ["storage-recovery", TRASH_ID, "Mission completed"],
        ],
      );
      assert.match(telemetry[1].timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(telemetry[1].verification, "Orvane measured your free space again after the action.");
      assert.ok(Number.isInteger(telemetry[1].durationMs) && telemetry[1].durationMs >= 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a failed run sets the action back to Ready and shows the failure; it can run again", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      missionAnswers({
        preview_mission_action: { result: panelFixture("preview_trash") },
        run_mission_action: { error: "Another storage action is in progress" },
      }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-run]").click();
      await answerConfirmation(page, "Continue");
      await page.locator(".care-message", { hasText: "Another storage action is in progress" }).waitFor();
      const button = row(page, TRASH_ID).locator("[data-mission-run]");
      assert.equal(await button.textContent(), "Empty now");
      assert.equal(await button.isDisabled(), false);
      assert.equal(await page.locator(".timeline-dot").first().getAttribute("data-status"), "ready");
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
    } finally {
      await close();
    }
  });

  test("a failed preview stops before the confirmation", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      missionAnswers({ preview_mission_action: { error: "Storage review busy" } }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-run]").click();
      await page.locator(".care-message", { hasText: "Storage review busy" }).waitFor();
      assert.equal(await page.locator("dialog").count(), 0);
      assert.equal((await bridge.calls("run_mission_action")).length, 0);
    } finally {
      await close();
    }
  });

  test("declining keeps the preview open under the action and changes no status", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      missionAnswers({ preview_mission_action: { result: panelFixture("preview_trash") } }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-run]").click();
      await answerConfirmation(page, "Cancel");
      await row(page, TRASH_ID).getByRole("region", { name: "Empty Trash preview" }).waitFor();
      assert.equal((await bridge.calls("run_mission_action")).length, 0);
      assert.equal(await page.locator(".mission-tile").first().textContent(), "StatusReady");
      assert.equal(await page.evaluate((key) => localStorage.getItem(key), TELEMETRY_KEY), null);
    } finally {
      await close();
    }
  });

  test("overrides outlive a reload; a reloaded mission without actions shows the complete card", async () => {
    // First run: a partial result, the reloaded mission still lists the action → "Skipped" stays.
    // Second run on another action: the reloaded mission has no actions → "Storage mission complete".
    const calm = panelFixture("missions_calm");
    const { page, close } = await openToday(
      suite,
      missionAnswers({
        get_orvane_missions: [{ result: panelFixture("missions") }, { result: panelFixture("missions") }, { result: calm }],
        preview_mission_action: [{ result: panelFixture("preview_trash") }, { result: panelFixture("preview_caches_500") }],
        run_mission_action: [
          { result: panelFixture("result_partial") },
          { result: { ...panelFixture("result_success"), actionId: CACHE_ID, title: "Clear obsolete caches" } },
        ],
      }),
    );
    try {
      await missionCard(page);
      await row(page, TRASH_ID).locator("[data-mission-run]").click();
      await answerConfirmation(page, "Continue");
      const partial = page.getByRole("region", { name: "Empty Trash result" });
      await partial.waitFor();
      assert.equal(await partial.locator("h3").textContent(), "Partly complete");
      assert.equal(await partial.locator(".small-label").textContent(), "Needs review");
      assert.equal(
        await partial.locator(".mission-verification").textContent(),
        "The action ran, but macOS has not reported the extra free space yet.",
      );
      assert.deepEqual(await partial.locator(".mission-errors li").allTextContents(), [
        "Photos export: changed since the preview",
        'Old <Project> & "Drafts".zip: in use by another app',
      ]);
      assert.match(await partial.locator("details").textContent(), /VerificationPending/);
      assert.equal(await page.locator(".care-message").textContent(), "Empty Trash partly completed. Review the details below.");
      assert.equal(await row(page, TRASH_ID).locator(".timeline-dot").getAttribute("data-status"), "skipped");
      assert.equal(await row(page, TRASH_ID).locator("[data-mission-run]").isDisabled(), false);

      await row(page, CACHE_ID).locator("[data-mission-run]").click();
      assert.match(await answerConfirmation(page, "Continue"), /^Clean temporary files: permanently remove these 500 items\?\n\n~\/Library/);
      await page.getByRole("heading", { name: "Storage mission complete" }).waitFor();
      const calmCard = page.locator(".storage-recovery-panel.calm-panel");
      await calmCard.getByRole("region", { name: "Clear obsolete caches result" }).waitFor();
      assert.equal(await calmCard.locator(".care-message").textContent(), "Clear obsolete caches complete. Recovered 3.0 GB.");
    } finally {
      await close();
    }
  });
});

describe("telemetry", () => {
  test("never holds more than 50 records; an unreadable log is left alone", async () => {
    const full = Array.from({ length: 50 }, (_, index) => ({ missionId: "old", actionId: "x", event: `old ${index}`, timestamp: "t" }));
    for (const [stored, check] of [
      [JSON.stringify(full), (log) => {
        const records = JSON.parse(log);
        assert.equal(records.length, 50);
        assert.equal(records[0].event, "old 2");
        assert.deepEqual(records.slice(-2).map((r) => r.event), ["Mission started", "Mission completed"]);
      }],
      ["{not json", (log) => assert.equal(log, "{not json")],
    ]) {
      const { page, errors, close } = await openToday(
        suite,
        missionAnswers({
          preview_mission_action: { result: panelFixture("preview_trash") },
          run_mission_action: { result: panelFixture("result_success") },
        }),
        { storage: { [TELEMETRY_KEY]: stored } },
      );
      try {
        await missionCard(page);
        await row(page, TRASH_ID).locator("[data-mission-run]").click();
        await answerConfirmation(page, "Continue");
        await page.getByRole("region", { name: "Empty Trash result" }).waitFor();
        check(await page.evaluate((key) => localStorage.getItem(key), TELEMETRY_KEY));
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    }
  });
});

describe("defer, close and explain", () => {
  test("Later snoozes the missions for 30 minutes; Close and Why? stay in the card", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      missionAnswers({
        preview_mission_action: { result: panelFixture("preview_trash") },
        explain_mission_action: {
          result: {
            actionId: TRASH_ID,
            title: "Empty Trash",
            reason: "Trash holds <items> you discarded.",
            confidence: "High",
            confidenceReason: "Already discarded.",
            expectedBenefit: "3.2 GB",
            risk: "Cannot be restored.",
            interruption: "None",
          },
        },
      }),
    );
    try {
      await missionCard(page);
      const details = row(page, TRASH_ID).locator("[data-mission-toggle-details]");
      await details.click();
      const preview = page.getByRole("region", { name: "Empty Trash preview" });
      await preview.getByRole("button", { name: "Why?" }).click();
      const why = preview.getByRole("region", { name: "Why?" });
      await why.waitFor();
      assert.match(await why.textContent(), /Trash holds <items> you discarded\./);
      await preview.getByRole("button", { name: "Close" }).click();
      await preview.waitFor({ state: "detached" });

      await details.click();
      const before = Date.now();
      await preview.getByRole("button", { name: "Later" }).click();
      await page.locator(".care-message", { hasText: "Mission deferred. It will reappear in 30 minutes." }).waitFor();
      assert.equal(await page.locator(".storage-recovery-panel").count(), 0);
      const until = Number(await page.evaluate(() => localStorage.getItem("orvane-mission-later-until")));
      assert.ok(until >= before + 1_800_000 && until <= Date.now() + 1_800_000);
      const events = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), TELEMETRY_KEY)).map((r) => r.event);
      assert.deepEqual(events, ["Mission cancelled", "Mission deferred"]);
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
    } finally {
      await close();
    }
  });
});
