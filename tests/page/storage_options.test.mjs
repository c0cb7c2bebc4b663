// The calm storage card: a calm mission's options with their estimates, each with the mission's
// preview → confirm → run flow; and the mission asked for again after anything that moves storage.
// ORVANE_PAGE_SHOTS=<folder> keeps a screenshot of the card in each layout and palette there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "./support/test.mjs";
import { describeViolations, loadFixture, seriousViolations, startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const INSTALLERS_ID = "storage-recovery:delete-downloaded-installers";
const SCAN_ID = (ordinal) => `1765890000123456789-${ordinal}`;
const SHOTS = process.env.ORVANE_PAGE_SHOTS ?? "";
// The shell's words under the linux layout; the macos layout is the page's default.
const LINUX = { words: { computer: "computer", system: "the system", fileManager: "Files", settings: "Settings" } };

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// An option as get_storage_options answers it: the mission's action shape.
function option(id, title, estimatedBenefit, extra = {}) {
  return {
    id,
    title,
    description: "",
    confidence: "High",
    confidenceReason: "",
    whyRecommended: "",
    estimatedBenefit,
    estimatedBenefitBytes: 1,
    interruption: "None",
    risk: "Low",
    previewItemCount: 1,
    status: "Ready",
    ...extra,
  };
}

const TRASH = option(TRASH_ID, "Empty Trash", "100 MB");
const INSTALLERS = option(INSTALLERS_ID, "Remove old installers", "110 MB");
// A future action the page has no wording of its own for: every text is the native side's.
const HOSTILE = option("storage-recovery:<b>later</b>", '<img src=x onerror="window.__owned=1">Tidy & "more"', "<i>5 MB</i>");

function optionsCard(page) {
  return page.getByRole("region", { name: "Storage Mission options" });
}

function optionRow(page, id) {
  return page.locator(`[data-storage-option="${id}"]`);
}

describe("calm storage card", () => {
  test("lists every option with its estimate, escaped, and leaves the recovery plan as it was", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_storage_options: { result: [TRASH, INSTALLERS, HOSTILE] },
    });
    try {
      const card = optionsCard(page);
      await card.waitFor();
      assert.equal(await card.locator("h2").textContent(), "Review larger files for more options.");
      assert.equal(await card.locator(".storage-options-lead").textContent(), "You can still:");
      assert.deepEqual(await card.locator(".storage-option-text").allTextContents(), [
        "Empty Trash · 100 MB",
        "Remove old installers · 110 MB",
        '<img src=x onerror="window.__owned=1">Tidy & "more" · <i>5 MB</i>',
      ]);
      assert.equal(await card.locator("img, b, i:not(.icon)").count(), 0);
      assert.equal(await page.evaluate(() => window.__owned), undefined);
      assert.deepEqual(await card.locator("[data-mission-run]").allTextContents(), ["Empty now", "Remove now", "Clean now"]);
      // The calm mission does not take the slot; the report's own recovery plan stays.
      assert.equal(await page.locator(".decision-summary").count(), 1);
      assert.equal(await page.locator("[data-mission-card]").count(), 0);
      assert.deepEqual(
        (await bridge.commandOrder()).filter((command) => command.includes("mission") || command.includes("storage")),
        ["get_orvane_missions", "get_storage_options"],
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("by keyboard: details open beside the option, a declined run keeps them, a run reloads mission and options", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_orvane_missions: { result: panelFixture("missions_calm") },
      get_storage_options: [{ result: [TRASH, INSTALLERS] }, { result: [INSTALLERS] }],
      preview_mission_action: { result: panelFixture("preview_trash") },
      run_mission_action: { hold: true },
    });
    try {
      await optionsCard(page).waitFor();
      const details = optionRow(page, TRASH_ID).getByRole("button", { name: "Show details for Empty Trash" });
      await details.focus();
      await page.keyboard.press("Enter");
      const preview = optionRow(page, TRASH_ID).getByRole("region", { name: "Empty Trash preview" });
      await preview.waitFor();
      assert.equal(await optionRow(page, TRASH_ID).getByRole("button", { name: "Hide details for Empty Trash" }).getAttribute("aria-expanded"), "true");
      // Still the options card: opening a preview does not move the options into the slot.
      assert.equal(await page.locator(".decision-summary").count(), 1);
      await page.keyboard.press("Escape");
      await preview.waitFor({ state: "detached" });

      await bridge.clearCalls();
      const run = optionRow(page, TRASH_ID).locator("[data-mission-run]");
      await run.focus();
      await page.keyboard.press("Enter");
      assert.match(await answerConfirmation(page, "Cancel"), /^Empty Trash: permanently remove these 3 items\?\n\n~\/\.Trash\//);
      await preview.waitFor();
      assert.deepEqual(await bridge.commandOrder(), ["preview_mission_action"]);

      await run.focus();
      await page.keyboard.press("Enter");
      await answerConfirmation(page, "Continue");
      await optionRow(page, TRASH_ID).getByRole("progressbar", { name: "Cleaning" }).waitFor();
      assert.equal(await run.textContent(), "Cleaning...");
      assert.equal(await run.isDisabled(), true);
      assert.equal(await page.locator(".care-message").textContent(), "Empty Trash is cleaning now.");

      await bridge.clearCalls();
      await bridge.release("run_mission_action", { result: panelFixture("result_success") });
      // The result opens in the calm mission card, which lists what is left.
      const calmCard = page.locator(".storage-recovery-panel.calm-panel", { has: page.getByRole("heading", { name: "Storage mission complete" }) });
      await calmCard.getByRole("region", { name: "Empty Trash result" }).waitFor();
      await bridge.waitForCalls("update_tray_score", 1);
      assert.deepEqual(await calmCard.locator(".storage-option-text").allTextContents(), ["Remove old installers · 110 MB"]);
      assert.equal(await optionsCard(page).count(), 0);
      const order = (await bridge.commandOrder()).filter((command) => !["get_history", "get_settings"].includes(command));
      assert.deepEqual(order, ["get_orvane_missions", "get_storage_options", "get_today_orvane", "update_tray_score"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an offered mission asks for no options; a failed options answer leaves the card out", async () => {
    for (const [name, answers] of [
      ["offered", { get_orvane_missions: { result: panelFixture("missions") }, get_storage_options: { result: [TRASH] } }],
      ["failed", { get_storage_options: { error: "Could not read <Trash>" } }],
      ["unreadable", { get_storage_options: { result: { id: TRASH_ID } } }],
    ]) {
      const { page, bridge, close } = await openToday(suite, answers);
      try {
        await bridge.waitForAnswers("get_orvane_missions", 1);
        await bridge.waitUntilAnswered();
        assert.equal(await optionsCard(page).count(), 0, name);
        assert.equal((await bridge.calls("get_storage_options")).length, name === "offered" ? 0 : 1, name);
        assert.equal(await page.locator(".mission-error-text").count(), 0, name);
      } finally {
        await close();
      }
    }
  });
});

describe("asked again after storage moves", () => {
  test("a move to the Trash from the file review brings the mission at once", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_orvane_missions: [{ result: panelFixture("missions_calm") }, { result: panelFixture("missions") }],
      get_storage_options: { result: [TRASH] },
      scan_large_files: { result: panelFixture("scan_review") },
      trash_reviewed_files: { result: "Moved 1 files to Trash." },
    });
    try {
      await optionsCard(page).waitFor();
      await page.locator("#scan-large-files").click();
      const review = page.getByRole("region", { name: "Storage Mission large-file review" });
      await review.locator(".large-file-summary").waitFor();
      await review.locator("#smaller-files summary").click();
      await review.locator(`[data-select-file="${SCAN_ID(41)}"]`).check();
      await bridge.clearCalls();
      await review.locator("#trash-large-files").click();
      await answerConfirmation(page, "Continue");
      await page.locator(`[data-mission-card="${TRASH_ID}"]`).waitFor();
      assert.deepEqual(await bridge.commandOrder(), ["trash_reviewed_files", "get_orvane_missions"]);
      assert.equal(await optionsCard(page).count(), 0);
    } finally {
      await close();
    }
  });

  test("a move while the mission is loading is followed by one more load", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_orvane_missions: [{ hold: true }, { result: panelFixture("missions") }],
      scan_large_files: { result: panelFixture("scan_review") },
      trash_reviewed_files: { result: "Moved 1 files to Trash." },
    });
    try {
      await bridge.waitForCalls("get_orvane_missions", 1);
      await page.locator("#scan-large-files").click();
      const review = page.getByRole("region", { name: "Storage Mission large-file review" });
      await review.locator(".large-file-summary").waitFor();
      await review.locator("#smaller-files summary").click();
      await review.locator(`[data-select-file="${SCAN_ID(41)}"]`).check();
      await review.locator("#trash-large-files").click();
      await answerConfirmation(page, "Continue");
      await bridge.waitForAnswers("trash_reviewed_files", 1);
      // The load began before the move: its calm answer is not the last word.
      await bridge.release("get_orvane_missions", { result: panelFixture("missions_calm") });
      await page.locator(`[data-mission-card="${TRASH_ID}"]`).waitFor();
      assert.equal((await bridge.calls("get_orvane_missions")).length, 2);
    } finally {
      await close();
    }
  });

  test("a care action brings fresh options", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_today_orvane: { result: loadFixture("today_critical") },
      get_storage_options: [{ result: [] }, { result: [TRASH] }],
      check_recovery: { result: panelFixture("check_cpu_40") },
      perform_care_action: { result: "Finder restarted." },
    });
    try {
      await bridge.waitForAnswers("get_storage_options", 1);
      assert.equal(await optionsCard(page).count(), 0);
      await page.click('.care-task [data-care-action="restartFinder:Finder"]');
      await answerConfirmation(page, "Continue");
      await optionsCard(page).waitFor();
      const order = (await bridge.commandOrder()).filter((command) => command !== "check_recovery");
      const acted = order.indexOf("perform_care_action");
      assert.deepEqual(order.slice(acted, acted + 3), ["perform_care_action", "get_orvane_missions", "get_storage_options"]);
    } finally {
      await close();
    }
  });
});

describe("layouts and palettes", () => {
  for (const [layout, platform] of [["macos", undefined], ["linux", LINUX]]) {
    for (const scheme of ["light", "dark"]) {
      test(`${layout} layout, ${scheme} palette: the card and an open preview have no serious axe findings`, async () => {
        const { page, errors, close } = await openToday(
          suite,
          {
            get_today_orvane: { result: loadFixture("today_healthy") },
            get_storage_options: { result: [TRASH, INSTALLERS, option("storage-recovery:clear-obsolete-caches", "Clean temporary files", "67 MB", { confidence: "Medium" })] },
            preview_mission_action: { result: panelFixture("preview_trash") },
          },
          { colorScheme: scheme, ...(platform ? { platform } : {}) },
        );
        try {
          const card = optionsCard(page);
          await card.waitFor();
          // A healthy report keeps its calm panel; the options card follows it.
          assert.equal(await page.locator(".calm-panel h2", { hasText: "No action needed" }).count(), 1);
          // Before axe, which reads the style sheets in ways the page's policy reports.
          assert.deepEqual(errors, []);
          let violations = await seriousViolations(page, ".plan-column");
          assert.deepEqual(violations, [], describeViolations(violations));
          if (SHOTS) {
            mkdirSync(SHOTS, { recursive: true });
            await page.locator(".plan-column").screenshot({ path: join(SHOTS, `storage-options-${layout}-${scheme}.png`) });
          }
          await optionRow(page, TRASH_ID).locator("[data-mission-toggle-details]").click();
          await card.getByRole("region", { name: "Empty Trash preview" }).waitFor();
          violations = await seriousViolations(page, ".plan-column");
          assert.deepEqual(violations, [], describeViolations(violations));
          if (SHOTS) await card.screenshot({ path: join(SHOTS, `storage-options-preview-${layout}-${scheme}.png`) });
        } finally {
          await close();
        }
      });
    }
  }
});
