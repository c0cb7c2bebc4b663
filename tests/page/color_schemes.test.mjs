// The page follows the desktop's light or dark preference: both palettes are accessible with every
// panel filled, destructive controls look destructive, and a file row's reveal control is a
// compact icon that keeps its words as its name. ORVANE_PAGE_SHOTS=<folder> keeps a screenshot of
// each case there for a person to look at.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { describeViolations, loadFixture, seriousViolations, startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const CACHE_ID = "storage-recovery:clear-obsolete-caches";
const SHOTS = process.env.ORVANE_PAGE_SHOTS ?? "";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// Relative luminance of a computed CSS colour ("rgb(r, g, b)"), 0 for black to 1 for white.
function luminance(cssColour) {
  const [r, g, b] = cssColour.match(/[\d.]+/g).slice(0, 3).map(Number);
  const linear = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

async function computed(locator, property) {
  return locator.evaluate((element, name) => getComputedStyle(element)[name], property);
}

async function shot(page, name, locator = null) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  const path = join(SHOTS, `${name}.png`);
  await (locator ? locator.screenshot({ path }) : page.screenshot({ path, fullPage: true }));
}

async function openFilled(report, scheme) {
  const opened = await openToday(suite, {
    get_today_orvane: { result: loadFixture(report) },
    get_orvane_missions: { result: panelFixture("missions") },
    preview_mission_action: { result: panelFixture("preview_trash") },
    scan_large_files: { result: panelFixture("scan_review") },
    check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_34_9") }],
    get_history: { result: [] },
    reveal_large_file: { result: null },
  });
  await opened.page.emulateMedia({ colorScheme: scheme });
  const { page } = opened;
  await page.locator("#check-recovery").click();
  await page.locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
  await page.locator("#check-recovery").click();
  await page.locator(".recovery-comparison").waitFor();
  await page.locator("#scan-large-files").click();
  await page.locator(".large-file-summary").waitFor();
  await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
  await page.getByRole("region", { name: "Empty Trash preview" }).waitFor();
  return opened;
}

const SCHEMES = [
  { scheme: "light", background: (l) => l > 0.8 },
  { scheme: "dark", background: (l) => l < 0.05 },
];

for (const { scheme, background } of SCHEMES) {
  for (const report of ["today_healthy", "today_attention", "today_critical"]) {
    test(`${scheme} palette with ${report}: background, text contrast and no serious axe findings`, async () => {
      const { page, errors, close } = await openFilled(report, scheme);
      try {
        const pageBackground = luminance(await computed(page.locator("body"), "backgroundColor"));
        assert.ok(background(pageBackground), `${scheme} page background has luminance ${pageBackground}`);
        const panelBackground = luminance(await computed(page.locator(".card-panel").first(), "backgroundColor"));
        assert.ok(background(panelBackground), `${scheme} panel background has luminance ${panelBackground}`);
        assert.deepEqual(errors, []);
        const violations = await seriousViolations(page);
        assert.deepEqual(violations, [], describeViolations(violations));
        await shot(page, `today-${report}-${scheme}`);
      } finally {
        await close();
      }
    });
  }
}

for (const { scheme } of SCHEMES) {
  test(`${scheme}: removals look destructive, Safe is green, the reveal control is a named icon`, async () => {
    const { page, bridge, close } = await openFilled("today_attention", scheme);
    try {
      const danger = luminance(await page.evaluate(() => {
        const probe = document.createElement("span");
        probe.style.color = "var(--danger)";
        document.body.append(probe);
        const colour = getComputedStyle(probe).color;
        probe.remove();
        return colour;
      }));
      // The run buttons keep their words exactly and take the destructive style, not the primary.
      for (const [id, label] of [
        [TRASH_ID, "Empty now"],
        ["storage-recovery:delete-downloaded-installers", "Remove now"],
        [CACHE_ID, "Clean now"],
      ]) {
        const run = page.locator(`[data-mission-run="${id}"]`);
        assert.equal((await run.textContent()).trim(), label);
        assert.deepEqual(await run.evaluate((b) => [...b.classList]), ["button", "danger-button"]);
        assert.equal(await run.locator("svg.icon[aria-hidden='true']").count(), 1);
        assert.equal(luminance(await computed(run, "backgroundColor")).toFixed(4), danger.toFixed(4));
      }
      await page.getByRole("button", { name: "Move selected to Trash…" }).waitFor();

      // "Safe" (the caches action, Medium confidence) has a dot in the healthy colour.
      const healthy = await page.locator(".status-word.ok, .ok.status-word").first().evaluate((e) => getComputedStyle(e).color);
      const safeDot = page.locator(`[data-mission-card="${CACHE_ID}"] .safety-line.safe .safety-dot`);
      assert.equal(await computed(safeDot, "backgroundColor"), healthy);

      // The confirmation of a permanent removal continues with the destructive button.
      await page.locator(`[data-mission-run="${TRASH_ID}"]`).click();
      const dialog = page.locator("dialog.action-confirmation");
      await dialog.waitFor();
      const proceed = dialog.getByRole("button", { name: "Continue" });
      assert.equal(await proceed.getAttribute("class"), "button danger-button");
      await shot(page, `confirm-removal-${scheme}`);
      await answerConfirmation(page, "Cancel");

      // Each file row: one compact icon button, named by the layout's words, that reveals its file.
      const rows = page.locator(".large-file-row");
      const reveal = rows.first().getByRole("button", { name: "Show in Finder", exact: true });
      assert.equal(await reveal.getAttribute("title"), "Show in Finder");
      const box = await reveal.boundingBox();
      assert.ok(box.width <= 40 && box.height <= 40, `reveal control is ${box.width}×${box.height}`);
      const rowBox = await rows.first().boundingBox();
      assert.ok(box.y < rowBox.y + rowBox.height / 2, "the reveal control sits at the top of its row");
      await reveal.click();
      await bridge.waitForCalls("reveal_large_file", 1);
      const id = await rows.first().locator("[data-reveal-file]").getAttribute("data-reveal-file");
      assert.deepEqual((await bridge.calls("reveal_large_file")).map((c) => c.args), [{ id }]);
      await shot(page, `file-rows-${scheme}`, rows.first());
      await shot(page, `mission-${scheme}`, page.locator(`[data-mission-card="${TRASH_ID}"]`).locator(".."));
    } finally {
      await close();
    }
  });
}
