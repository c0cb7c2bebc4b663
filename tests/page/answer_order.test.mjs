// The page runs only what it showed: while a preview or run of an action is outstanding its
// controls are disabled, answers to older requests are dropped, and answers of the wrong shape
// are failures with a sentence.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { focusWindow, loadFixture, openPage, startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const CACHE_ID = "storage-recovery:clear-obsolete-caches";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// A preview of `actionId` listing the given paths.
function previewOf(actionId, paths) {
  return {
    ...panelFixture("preview_trash"),
    actionId,
    files: paths.map((path, index) => ({
      name: `item-${index}`,
      size: "1.0 GB",
      reason: "Already in Trash.",
      itemKind: "file",
      path,
      confidence: "High",
    })),
    omittedCount: 0,
  };
}

const FIRST = previewOf(TRASH_ID, ["/home/u/.Trash/first-answer"]);
const SECOND = previewOf(TRASH_ID, ["/home/u/.Trash/second-answer"]);
const RESULT = { ...panelFixture("result_success"), actionId: TRASH_ID, title: "Empty Trash" };

async function openMission(answers) {
  const opened = await openToday(suite, { get_orvane_missions: { result: panelFixture("missions") }, ...answers });
  await opened.page.locator(`[data-mission-run="${TRASH_ID}"]`).waitFor();
  return opened;
}

describe("outstanding requests", () => {
  test("a double click on run asks for one preview, and the run uses the one the dialog listed", async () => {
    const { page, bridge, errors, close } = await openMission({
      preview_mission_action: [{ hold: true }],
      run_mission_action: { result: RESULT },
    });
    try {
      const run = page.locator(`[data-mission-run="${TRASH_ID}"]`);
      await run.dblclick();
      await bridge.waitForCalls("preview_mission_action", 1);
      assert.equal(await run.isDisabled(), true);
      assert.equal(await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).isDisabled(), true);
      // Clicking the row's own surface while waiting asks for nothing either.
      await page.locator(`[data-mission-card="${TRASH_ID}"] .storage-action-what`).click();
      await bridge.release("preview_mission_action", { result: FIRST });
      const question = await answerConfirmation(page, "Continue");
      assert.match(question, /first-answer/);
      await page.locator(".storage-result").waitFor();
      assert.equal((await bridge.calls("preview_mission_action")).length, 1);
      assert.equal((await bridge.calls("run_mission_action")).length, 1);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("Details then run: run waits for the preview, then asks for a fresh one and lists it", async () => {
    const { page, bridge, errors, close } = await openMission({
      preview_mission_action: [{ hold: true }, { result: SECOND }],
      run_mission_action: { result: RESULT },
    });
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await bridge.waitForCalls("preview_mission_action", 1);
      const run = page.locator(`[data-mission-run="${TRASH_ID}"]`);
      assert.equal(await run.isDisabled(), true);
      assert.match(await run.getAttribute("title"), /Wait until Orvane has checked/);
      await bridge.release("preview_mission_action", { result: FIRST });
      await page.locator(".storage-preview").waitFor();
      await run.click();
      const question = await answerConfirmation(page, "Continue");
      assert.match(question, /second-answer/);
      assert.doesNotMatch(question, /first-answer/);
      await page.locator(".storage-result").waitFor();
      assert.equal((await bridge.calls("preview_mission_action")).length, 2);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a late preview of another action leaves a finished result and its message in place", async () => {
    const cachesResult = { ...panelFixture("result_success"), actionId: CACHE_ID, title: "Clear obsolete caches" };
    const { page, bridge, errors, close } = await openMission({
      preview_mission_action: [{ hold: true }, { result: previewOf(CACHE_ID, ["/home/u/.cache/old"]) }],
      run_mission_action: { result: cachesResult },
    });
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await bridge.waitForCalls("preview_mission_action", 1);
      await page.locator(`[data-mission-run="${CACHE_ID}"]`).click();
      await answerConfirmation(page, "Continue");
      const result = page.locator(".storage-result");
      await result.waitFor();
      const message = await page.locator(".care-message").textContent();
      assert.match(message, /^Clear obsolete caches complete\./);
      await bridge.release("preview_mission_action", { result: FIRST });
      // The late answer frees its action's controls but opens nothing over the result.
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]:not([disabled])`).waitFor();
      assert.equal(await result.count(), 1);
      assert.equal(await page.locator(".storage-preview").count(), 0);
      assert.equal(await page.locator(".care-message").textContent(), message);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

describe("answers of the wrong shape", () => {
  const report = loadFixture("today_healthy");
  const damaged = [
    ["a null domain", { ...report, memoryHealth: null }],
    ["a missing domain", (({ browserHealth, ...rest }) => rest)(report)],
    ["a null application", { ...report, topApplications: [null, ...report.topApplications] }],
    ["applications that are not a list", { ...report, topApplications: { name: "Safari" } }],
    ["a score that is text", { ...report, systemScore: "87" }],
    ["null", null],
    ["a list", [report]],
  ];
  for (const [name, answer] of damaged) {
    test(`a report with ${name} shows the error screen and tells the tray nothing`, async () => {
      const { page, bridge, errors, close } = await openPage(suite, {
        answers: { get_today_orvane: { result: answer }, update_tray_score: { result: null } },
      });
      try {
        await focusWindow(page);
        await page.locator(".error-shell").waitFor();
        assert.equal(await page.locator(".error-message").textContent(), "Orvane received a report it could not read.");
        assert.equal((await bridge.calls("update_tray_score")).length, 0);
        assert.doesNotMatch(await page.locator("#app").innerText(), /undefined|null/);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("a damaged report on a quiet refresh keeps the old report with the missed-check message", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_today_orvane: [{ result: report }, { result: { ...report, processorHealth: null } }],
    });
    try {
      await bridge.fire("orvane-show-today");
      await page.locator(".care-message", { hasText: "The last live check missed." }).waitFor();
      assert.equal(await page.locator(".today-status-card").count(), 4);
    } finally {
      await close();
    }
  });

  const answers = [
    ["a null run result", { run_mission_action: { result: null } }, ".care-message", /Orvane received a result it could not read\./],
    ["a run result without its title", { run_mission_action: { result: {} } }, ".care-message", /Orvane received a result it could not read\./],
    ["a null preview", { preview_mission_action: { result: null } }, ".care-message", /Orvane received a preview it could not read\./],
    ["a scan that is not an object", { scan_large_files: { result: "done" } }, ".storage-status", /^Orvane received a scan it could not read\.$/],
    ["a check that is not an object", { check_recovery: { result: [1, 2, 3] } }, ".storage-status", /^Could not measure recovery: Orvane received measurements it could not read\.$/],
  ];
  for (const [name, scripted, where, expected] of answers) {
    test(`${name} is a failure with a sentence`, async () => {
      const { page, errors, close } = await openMission({
        preview_mission_action: { result: FIRST },
        run_mission_action: { result: RESULT },
        scan_large_files: { result: panelFixture("scan_review") },
        check_recovery: { result: panelFixture("check_cpu_40") },
        ...scripted,
      });
      try {
        if (name.includes("run") || name.includes("preview")) {
          await page.locator(`[data-mission-run="${TRASH_ID}"]`).click();
          if (name.includes("run")) await answerConfirmation(page, "Continue");
        } else if (name.includes("scan")) {
          await page.locator("#scan-large-files").click();
        } else {
          await page.locator("#check-recovery").click();
        }
        await page.locator(where, { hasText: expected }).waitFor();
        const shown = await page.locator("#app").innerText();
        assert.doesNotMatch(shown, /undefined/);
        // Nothing stays disabled behind a failure.
        await page.locator(`[data-mission-run="${TRASH_ID}"]:not([disabled])`).waitFor();
        assert.equal(await page.locator("#scan-large-files").isDisabled(), false);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});
