// The large-file review panel: scan, the 1 GiB split, the AI-only filter, selection, the move to
// Trash and reveal, and its exclusion with the recovery check.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const ID = (ordinal) => `1765890000123456789-${ordinal}`;

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

function panel(page) {
  return page.getByRole("region", { name: "Storage Mission large-file review" });
}

async function scanWith(page) {
  await page.locator("#scan-large-files").click();
  await panel(page).locator(".large-file-summary").waitFor();
  return panel(page);
}

function selectionLine(page) {
  return panel(page).locator(".large-file-selection").textContent();
}

const SELECTION_TAIL = "Moving to Trash does not free disk space. Empty Trash in Finder only after reviewing its contents.";

describe("scan", () => {
  test("busy state, then the split at exactly 1 GiB, counts and sizes", async () => {
    const { page, bridge, errors, close } = await openToday(suite, { scan_large_files: { hold: true } });
    try {
      const review = panel(page);
      assert.equal(await review.locator("#scan-large-files").textContent(), "Find large files");
      await review.locator("#scan-large-files").click();
      await review.locator("#scan-large-files", { hasText: "Working…" }).waitFor();
      assert.equal(await review.locator("#scan-large-files").isDisabled(), true);
      assert.equal(await page.locator("#check-recovery").isDisabled(), true, "a scan blocks the recovery check");
      assert.equal(
        await review.getByRole("status").first().textContent(),
        "Scanning metadata only. Large AI archives are checked first.",
      );
      await bridge.release("scan_large_files", { result: panelFixture("scan_review") });
      await review.locator(".large-file-summary").waitFor();

      assert.equal(await review.locator("#scan-large-files").textContent(), "Scan again");
      assert.equal(await page.locator("#check-recovery").isDisabled(), false);
      assert.equal(
        await review.locator(".storage-status").textContent(),
        "Choose only files you no longer need. A local archive is not necessarily backed up.",
      );
      assert.equal(
        await review.locator(".large-file-summary").textContent(),
        "Scan finished for the supported folders. 18,342 entries checked; 3 folders or entries skipped.",
      );
      assert.equal(await review.locator("h3").textContent(), "Large files · 5 files · 51.00 GB");
      assert.equal(
        await review.getByText("large files eligible for review").textContent(),
        "4 large files eligible for review. Protected files cannot be selected.",
      );
      const largeNames = await review.locator(":scope > .large-file-list .large-file-row strong").allTextContents();
      assert.deepEqual(largeNames, [
        "llama3-70b.gguf",
        "rollout-2026-03.jsonl",
        'Backup <old> & "final".dmg',
        "session.jsonl",
        "Holiday.mov",
      ]);
      assert.equal(
        await review.locator("#smaller-files summary").textContent(),
        "Smaller files · 4 files · 2.27 GB combined",
      );
      // Closed after a scan; opened, it lists every smaller file.
      assert.equal(await review.locator("#smaller-files").evaluate((d) => d.open), false);
      await review.locator("#smaller-files summary").click();
      assert.deepEqual(await review.locator("#smaller-files .large-file-row strong").allTextContents(), [
        "Thesis.pages",
        "model.safetensors",
        "recording-1.mp4",
        "installer.pkg",
      ]);
      const protectedBox = review.locator(`[data-select-file="${ID(31)}"]`);
      assert.equal(await protectedBox.isDisabled(), true);
      const row = review.locator(".large-file-row", { has: page.locator(`[data-select-file="${ID(31)}"]`) });
      assert.match(await row.locator(".large-file-meta").textContent(), /^AI history — protected · Claude · Modified \S/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a scan with only smaller files says so above the disclosure; a failed scan keeps the last one", async () => {
    const { page, bridge, close } = await openToday(suite, {
      scan_large_files: [{ result: panelFixture("scan_small_only") }, { error: "File review busy" }],
    });
    try {
      const review = await scanWith(page);
      assert.equal(await review.locator(".large-file-empty").textContent(), "No files of 1 GB or more found in this scan.");
      assert.equal(await review.locator("#select-all-large").isDisabled(), true);
      const order = await review.evaluate((section) =>
        [...section.querySelectorAll(".large-file-empty, #smaller-files")].map((el) => el.className),
      );
      assert.deepEqual(order, ["large-file-empty", "smaller-files"]);
      await review.locator("#scan-large-files").click();
      await review.locator(".storage-status", { hasText: "File review busy" }).waitFor();
      assert.equal(await review.locator("#smaller-files summary").textContent(), "Smaller files · 2 files · 65.0 MB combined");
    } finally {
      await close();
    }
  });
});

describe("selection", () => {
  test("select-all adds only eligible large files to a chosen smaller one; AI-only empties it and hides personal folders", async () => {
    const { page, bridge, close } = await openToday(suite, { scan_large_files: { result: panelFixture("scan_review") } });
    try {
      const review = await scanWith(page);
      assert.equal(await selectionLine(page), `Selected 0 files · 0 MB to move. ${SELECTION_TAIL}`);
      assert.equal(await review.locator("#clear-file-selection").isDisabled(), true);
      assert.equal(await review.locator("#trash-large-files").isDisabled(), true);
      await review.locator("#smaller-files summary").click();
      await review.locator(`[data-select-file="${ID(41)}"]`).check();
      await review.locator("#select-all-large").click();
      await review.locator(".large-file-selection", { hasText: "Selected 5 files" }).waitFor();
      const checked = await review
        .locator("[data-select-file]")
        .evaluateAll((boxes) => boxes.filter((box) => box.checked).map((box) => box.dataset.selectFile));
      assert.deepEqual(checked.sort(), [ID(11), ID(3), ID(40), ID(52), ID(41)].sort());
      assert.equal(await selectionLine(page), `Selected 5 files · 49.10 GB to move. ${SELECTION_TAIL}`);

      await review.locator("#ai-files-only").check();
      await review.locator(".large-file-selection", { hasText: "Selected 0 files" }).waitFor();
      const owners = await review.locator(".large-file-meta").allTextContents();
      assert.deepEqual(
        owners.map((line) => line.split(" · Modified")[0]),
        [
          "Downloaded AI models · Ollama",
          "AI archived history · Codex",
          "AI history — protected · Claude",
          "Downloaded AI models · Hugging Face",
          "AI recordings · Codex",
        ],
      );
      assert.equal(await review.locator("h3").textContent(), "Large files · 3 files · 47.00 GB");
      assert.equal(await review.locator("#ai-files-only").isChecked(), true);
      await review.locator("#ai-files-only").uncheck();
      await review.locator(".large-file-row", { hasText: "Holiday.mov" }).waitFor();
    } finally {
      await close();
    }
  });

  test("the smaller-files disclosure stays open across a timer refresh and closes at a new scan", async () => {
    const { page, bridge, close } = await openToday(
      suite,
      { scan_large_files: [{ result: panelFixture("scan_review") }, { hold: true }] },
      { clock: new Date("2026-12-16T10:00:00") },
    );
    try {
      const review = await scanWith(page);
      await review.locator(`[data-select-file="${ID(3)}"]`).check();
      await review.locator("#smaller-files summary").click();
      await page.waitForFunction(() => document.querySelector("#smaller-files")?.open === true);
      await bridge.clearCalls();
      await page.clock.runFor(60_000);
      await bridge.waitForCalls("update_tray_score", 1);
      assert.equal(await review.locator("#smaller-files").evaluate((d) => d.open), true);
      assert.equal(await review.locator(`[data-select-file="${ID(3)}"]`).isChecked(), true);
      // The rows drawn by the refresh still answer.
      await review.locator(`[data-select-file="${ID(3)}"]`).uncheck();
      await page.locator(".large-file-selection", { hasText: "Selected 0 files" }).waitFor();
      await review.locator(`[data-select-file="${ID(3)}"]`).check();
      await page.locator(".large-file-selection", { hasText: "Selected 1 file" }).waitFor();

      await review.locator("#scan-large-files").click();
      await review.locator("#scan-large-files", { hasText: "Working…" }).waitFor();
      await bridge.release("scan_large_files", { result: panelFixture("scan_review") });
      await review.locator("#scan-large-files", { hasText: "Scan again" }).waitFor();
      assert.equal(await review.locator("#smaller-files").evaluate((d) => d.open), false);
      assert.equal(await selectionLine(page), `Selected 0 files · 0 MB to move. ${SELECTION_TAIL}`);
    } finally {
      await close();
    }
  });
});

describe("move to Trash", () => {
  const MOVE_TAIL =
    "AI archives contain conversation history. Do not assume they are backed up. You can restore files from Trash, " +
    "but disk space is not freed until Trash is emptied. Active/open or changed files will be blocked.";

  test("declining keeps the selection and the scan; the question lists every path in scan order, as the rows show them", async () => {
    const { page, bridge, close } = await openToday(suite, { scan_large_files: { result: panelFixture("scan_review") } });
    try {
      const review = await scanWith(page);
      await review.locator("#smaller-files summary").click();
      await review.locator(`[data-select-file="${ID(41)}"]`).check();
      await review.locator(`[data-select-file="${ID(40)}"]`).check();
      await review.locator("#trash-large-files").click();
      await page.locator("dialog.action-confirmation").waitFor();
      // The panel is disabled behind the dialog, and so is the recovery check.
      assert.equal(await review.locator("#scan-large-files").isDisabled(), true);
      assert.equal(await page.locator("#check-recovery").isDisabled(), true);
      const question = await answerConfirmation(page, "Cancel");
      assert.equal(
        question,
        "Move these 2 files (3.10 GB) to Trash?\n\n" +
          '~/Downloads/Backup <old> & "final".dmg\n~/Downloads/installer.pkg\n\n' +
          MOVE_TAIL,
      );
      await review.locator("#trash-large-files:not([disabled])").waitFor();
      assert.equal(await selectionLine(page), `Selected 2 files · 3.10 GB to move. ${SELECTION_TAIL}`);
      assert.equal((await bridge.calls("trash_reviewed_files")).length, 0);
    } finally {
      await close();
    }
  });

  for (const [name, answer, status] of [
    [
      "a completed move",
      {
        result:
          "Moved 2 files to Trash. You can restore them in Finder. This has not freed disk space; empty Trash only after reviewing its contents.",
      },
      "Moved 2 files to Trash. You can restore them in Finder. This has not freed disk space; empty Trash only after reviewing its contents.",
    ],
    [
      "a failed move",
      { error: "A selected file is in use. Close its owning app yourself, then scan again." },
      "A selected file is in use. Close its owning app yourself, then scan again.",
    ],
  ]) {
    test(`accepting always drops the scan: ${name}`, async () => {
      const { page, bridge, close } = await openToday(suite, {
        scan_large_files: { result: panelFixture("scan_review") },
        trash_reviewed_files: answer,
      });
      try {
        const review = await scanWith(page);
        await review.locator("#smaller-files summary").click();
        await review.locator(`[data-select-file="${ID(41)}"]`).check();
        await review.locator(`[data-select-file="${ID(11)}"]`).check();
        await review.locator("#trash-large-files").click();
        await answerConfirmation(page, "Continue");
        await review.locator("#scan-large-files", { hasText: "Find large files" }).waitFor();
        const calls = await bridge.calls("trash_reviewed_files");
        assert.deepEqual(calls.map((call) => call.args), [{ ids: [ID(11), ID(41)] }]);
        assert.equal(await review.locator(".storage-status").textContent(), status);
        assert.equal(await review.locator(".large-file-row").count(), 0);
        assert.equal(await review.locator("#ai-files-only").count(), 0);
      } finally {
        await close();
      }
    });
  }
});

describe("reveal", () => {
  test("sends the row's id; a failure becomes the status line", async () => {
    const { page, bridge, close } = await openToday(suite, {
      scan_large_files: { result: panelFixture("scan_review") },
      reveal_large_file: [{ result: null }, { error: "Scan again to review this file" }],
    });
    try {
      const review = await scanWith(page);
      const status = await review.locator(".storage-status").textContent();
      await review.locator(`[data-reveal-file="${ID(31)}"]`).click();
      await bridge.waitForCalls("reveal_large_file", 1);
      assert.equal(await review.locator(".storage-status").textContent(), status);
      await review.locator(`[data-reveal-file="${ID(3)}"]`).click();
      await review.locator(".storage-status", { hasText: "Scan again to review this file" }).waitFor();
      // The rows of the re-rendered panel still reveal.
      await review.locator(`[data-reveal-file="${ID(31)}"]`).click();
      await bridge.waitForCalls("reveal_large_file", 3);
      assert.deepEqual(
        (await bridge.calls("reveal_large_file")).map((call) => call.args),
        [{ id: ID(31) }, { id: ID(3) }, { id: ID(31) }],
      );
    } finally {
      await close();
    }
  });
});
