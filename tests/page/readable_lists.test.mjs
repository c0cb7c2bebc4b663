// Lists a person can read: a storage preview's items grouped by the folder that owns them (one
// closed disclosure each, opened by mouse or keyboard), paths written one way ("~/…") in the
// preview, the confirmation and the file review, and counts that agree with their nouns.
// ORVANE_PAGE_SHOTS=<folder> keeps screenshots of the grouped preview in both layouts and schemes.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const SHOTS = process.env.ORVANE_PAGE_SHOTS ?? "";
const TRASH_ID = "storage-recovery:empty-trash";
const CACHE_ID = "storage-recovery:clear-obsolete-caches";
const GIB = 1024 ** 3;
const MIB = 1024 ** 2;
const REASON = "Your application can recreate this automatically if it needs it again.";
const LINUX = { words: { computer: "computer", system: "the system", fileManager: "Files", settings: "Settings" } };
// The real native previews of one home folder's caches under each layout.
const LAYOUTS = [
  { name: "linux", fixture: "preview_caches_linux", caches: "~/.cache", options: { platform: LINUX } },
  { name: "macos", fixture: "preview_caches_macos", caches: "~/Library/Caches", options: {} },
];

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

function missionRow(page, actionId) {
  return page.locator(`[data-mission-card="${actionId}"]`);
}

async function openPreview(page, actionId, title) {
  await missionRow(page, actionId).locator("[data-mission-toggle-details]").click();
  const preview = page.getByRole("region", { name: `${title} preview` });
  await preview.waitFor();
  return preview;
}

// The preview with pip closed and two small groups open, in both schemes; in a tall window with
// the card in the middle, so the view's sticky header does not cover its top.
async function keepShots(page, preview, layoutName) {
  mkdirSync(SHOTS, { recursive: true });
  await preview.locator("summary", { hasText: "pip —" }).click();
  await preview.locator("summary", { hasText: "yarn —" }).click();
  await preview.locator(".mission-file-list").first().evaluate((list) => {
    list.scrollTop = 0;
  });
  const size = page.viewportSize();
  await page.setViewportSize({ width: size.width, height: 1600 });
  for (const scheme of ["dark", "light"]) {
    await page.emulateMedia({ colorScheme: scheme });
    const clip = await preview.evaluate((element) => {
      element.scrollIntoView({ block: "center" });
      const box = element.getBoundingClientRect();
      return { x: box.left, y: box.top, width: box.width, height: box.height };
    });
    await page.screenshot({ path: join(SHOTS, `grouped-preview-${layoutName}-${scheme}.png`), clip });
  }
  await page.setViewportSize(size);
  await preview.locator("summary", { hasText: "yarn —" }).click();
  await preview.locator("summary", { hasText: "pip —" }).click();
}

function focusedText(page) {
  return page.evaluate(() => document.activeElement?.textContent ?? "");
}

describe("grouped preview", () => {
  for (const layout of LAYOUTS) {
    test(`${layout.name}: one closed disclosure per folder, opened by the keyboard; every path from ~/`, async () => {
      const answer = panelFixture(layout.fixture);
      const { page, bridge, errors, close } = await openToday(
        suite,
        {
          get_orvane_missions: { result: panelFixture("missions") },
          preview_mission_action: { result: answer },
        },
        layout.options,
      );
      try {
        const preview = await openPreview(page, CACHE_ID, "Clean temporary files");
        const affected = preview.locator("summary", { hasText: "Files affected" });
        await affected.focus();
        await page.keyboard.press("Enter");
        const groups = preview.locator(".mission-group details");
        assert.deepEqual(await groups.locator("summary").allTextContents(), [
          "pip — 24 files · 58 MB",
          "fontconfig — 1 file · 4 MB",
          "thumbnails — 9 files · 3 MB",
          "yarn — 1 file · 1 MB",
          "<b>markup< — 1 file · 781 KB",
        ]);
        assert.equal(await preview.locator(".mission-group b").count(), 0, "a folder name never becomes markup");
        const openStates = () => groups.evaluateAll((list) => list.map((d) => d.open));
        assert.deepEqual(await openStates(), [false, false, false, false, false]);

        // Past the scrollable list, the groups' summaries take the focus in turn.
        await page.keyboard.press("Tab");
        await page.keyboard.press("Tab");
        assert.equal(await focusedText(page), "pip — 24 files · 58 MB");
        await page.keyboard.press("Enter");
        await page.keyboard.press("Tab");
        assert.equal(await focusedText(page), "fontconfig — 1 file · 4 MB");
        await page.keyboard.press("Space");
        assert.deepEqual(await openStates(), [true, true, false, false, false]);
        // Escape closes the group around the focus first, then the list that holds it.
        await page.keyboard.press("Escape");
        assert.deepEqual(await openStates(), [true, false, false, false, false]);
        assert.equal(await focusedText(page), "fontconfig — 1 file · 4 MB");
        await page.keyboard.press("Escape");
        assert.equal(await preview.locator("details.mission-disclosure").first().evaluate((d) => d.open), false);
        await affected.click();
        await preview.locator("summary", { hasText: "fontconfig —" }).click();

        const pip = preview.locator(".mission-group", { hasText: "pip —" });
        assert.equal(await pip.locator(".mission-group-path").textContent(), `${layout.caches}/pip`);
        assert.equal(await pip.locator(".mission-file").count(), 24);
        // The reason all its files share is said once, not on every row.
        assert.deepEqual(await pip.locator(".mission-file-reason").allTextContents(), [REASON]);
        for (const path of await pip.locator(".mission-file .mission-path").allTextContents()) {
          assert.match(path, new RegExp(`^${layout.caches.replace(/[.~]/g, "\\$&")}/pip/http-v2/\\d/[0-9a-f]{2}/blob$`));
        }
        const yarn = preview.locator(".mission-group", { hasText: "yarn —" });
        assert.equal(await yarn.locator(".mission-file strong").textContent(), "Item");
        assert.equal(
          await yarn.locator(".mission-file .mission-path").textContent(),
          `${layout.caches}/yarn/v6/npm-left-pad-\uFFFD\uFFFD.tgz`,
        );

        if (SHOTS) await keepShots(page, preview, layout.name);

        // The confirmation still lists every path, written the same way.
        await missionRow(page, CACHE_ID).locator("[data-mission-run]").click();
        const question = await answerConfirmation(page, "Cancel");
        const lines = question.split("\n").filter((line) => line.startsWith("~/"));
        assert.equal(lines.length, answer.files.length);
        assert.deepEqual(lines, answer.files.map((file) => file.path));
        assert.ok(lines.every((line) => line.startsWith(`${layout.caches}/`)));
        assert.equal((await bridge.calls("run_mission_action")).length, 0);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("an answer without groups keeps the flat list; indexes that point nowhere are left out, files no group names follow", async () => {
    const flat = panelFixture("preview_trash");
    delete flat.groups;
    const odd = panelFixture("preview_trash");
    odd.groups = [
      { name: "Trash", path: "~/.Trash", summary: "Trash — 1 item", fileIndexes: [1, 7, -1, "0", 1.5] },
      { name: "Gone", summary: "Gone — 1 item", fileIndexes: [3] },
      { summary: "No list", fileIndexes: "0" },
      null,
    ];
    const { page, errors, close } = await openToday(suite, {
      get_orvane_missions: { result: panelFixture("missions") },
      preview_mission_action: [{ result: flat }, { result: odd }],
    });
    try {
      let preview = await openPreview(page, TRASH_ID, "Empty Trash");
      await preview.locator("summary", { hasText: "Files affected" }).click();
      assert.equal(await preview.locator(".mission-group").count(), 0);
      assert.equal(await preview.locator(".mission-file-list .mission-file").count(), 3);
      await missionRow(page, TRASH_ID).locator("[data-mission-toggle-details]").click();
      await preview.waitFor({ state: "detached" });

      preview = await openPreview(page, TRASH_ID, "Empty Trash");
      assert.deepEqual(await preview.locator(".mission-group summary").allTextContents(), ["Trash — 1 item"]);
      assert.deepEqual(await preview.locator(".mission-group .mission-file strong").allTextContents(), [
        "Screen Recording 2026-11-02.mov",
      ]);
      assert.deepEqual(await preview.locator(".mission-file-list > .mission-file strong").allTextContents(), [
        'Old <Project> & "Drafts".zip',
        "Photos export",
      ]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

function reviewFile(ordinal, name, folder, bytes) {
  return {
    id: `1765890000123456789-${ordinal}`,
    name,
    path: `/home/alex/${folder}/${name}`,
    displayPath: `~/${folder}/${name}`,
    bytes,
    modified: 1_760_000_000,
    category: "Personal files — review",
    owner: folder,
    canTrash: true,
    guidance: "Review this file before removing it. Age and size do not mean it is disposable.",
  };
}

// `count` large files and `count` smaller ones, `count` entries checked and skipped.
function scanOf(count) {
  const files = [];
  for (let i = 0; i < count; i += 1) files.push(reviewFile(i + 1, `recording-${i}.mkv`, "Videos", GIB));
  for (let i = 0; i < count; i += 1) files.push(reviewFile(i + 11, `song-${i}.flac`, "Music", 10 * MIB));
  return { files, partial: false, skipped: count, scanned: count };
}

const MOVE_TAIL =
  "\nAI archives contain conversation history. Do not assume they are backed up. You can restore files " +
  "from Trash, but disk space is not freed until Trash is emptied. Active/open or changed files will be blocked.";

describe("counts agree with their nouns", () => {
  const cases = [
    {
      count: 1,
      summary: "Scan finished for the supported folders. 1 entry checked; 1 folder or entry skipped.",
      heading: "Large files · 1 file · 1.00 GB",
      eligible: "1 large file eligible for review. Protected files cannot be selected.",
      smaller: "Smaller files · 1 file · 10.0 MB combined",
      selected: "Selected 1 file · 1.00 GB to move.",
      question: `Move this file (1.00 GB) to Trash?\n\n~/Videos/recording-0.mkv\n${MOVE_TAIL}`,
      progress: "1 entry examined · now in Videos",
      omitted: "There is 1 more item not shown here.",
      removal: "Empty Trash: permanently remove this item?\n\n~/.Trash/Old <Project> & \"Drafts\".zip\n\n",
    },
    {
      count: 2,
      summary: "Scan finished for the supported folders. 2 entries checked; 2 folders or entries skipped.",
      heading: "Large files · 2 files · 2.00 GB",
      eligible: "2 large files eligible for review. Protected files cannot be selected.",
      smaller: "Smaller files · 2 files · 20.0 MB combined",
      selected: "Selected 2 files · 2.00 GB to move.",
      question: `Move these 2 files (2.00 GB) to Trash?\n\n~/Videos/recording-0.mkv\n~/Videos/recording-1.mkv\n${MOVE_TAIL}`,
      progress: "2 entries examined · now in Videos",
      omitted: "There are 2 more items not shown here.",
      removal:
        "Empty Trash: permanently remove these 2 items?\n\n~/.Trash/Old <Project> & \"Drafts\".zip\n" +
        "~/.Trash/Screen Recording 2026-11-02.mov\n\n",
    },
  ];
  for (const c of cases) {
    test(`${c.count}: the file review's lines, its question, the removal question and the omitted note`, async () => {
      const trash = panelFixture("preview_trash");
      trash.files = trash.files.slice(0, c.count);
      trash.omittedCount = c.count;
      delete trash.groups;
      const { page, bridge, errors, close } = await openToday(suite, {
        get_orvane_missions: { result: panelFixture("missions") },
        preview_mission_action: { result: trash },
        scan_large_files: { hold: true },
        get_work_progress: { result: { scan: { entries: c.count, root: "Videos" }, check: null } },
      });
      try {
        const review = page.getByRole("region", { name: "Storage Mission large-file review" });
        await review.locator("#scan-large-files").click();
        await bridge.waitForCalls("scan_large_files", 1);
        await bridge.fire("orvane-scan-progress");
        await page.locator(".scan-progress-line", { hasText: c.progress }).waitFor();
        assert.equal(await page.locator(".scan-progress-line").textContent(), c.progress);
        await bridge.release("scan_large_files", { result: scanOf(c.count) });
        await review.locator(".large-file-summary").waitFor();
        assert.equal(await review.locator(".large-file-summary").textContent(), c.summary);
        assert.equal(await review.locator("h3").textContent(), c.heading);
        assert.equal(await review.getByText("eligible for review").textContent(), c.eligible);
        assert.equal(await review.locator("#smaller-files summary").textContent(), c.smaller);
        assert.deepEqual(
          await review.locator(":scope > .large-file-list .large-file-path").allTextContents(),
          scanOf(c.count).files.slice(0, c.count).map((file) => file.displayPath),
        );
        await review.locator("#select-all-large").click();
        await review.locator(".large-file-selection", { hasText: c.selected }).waitFor();
        await review.locator("#trash-large-files").click();
        assert.equal(await answerConfirmation(page, "Cancel"), c.question);

        await missionRow(page, TRASH_ID).locator("[data-mission-run]").click();
        const removal = await answerConfirmation(page, "Cancel");
        assert.equal(removal.slice(0, c.removal.length), c.removal);
        // Declined, the preview stays open under the action, with what it did not list.
        const preview = page.getByRole("region", { name: "Empty Trash preview" });
        assert.equal(await preview.locator(".mission-omitted").textContent(), c.omitted);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});
