// Accessibility of the panels with everything on screen: a mission with an open 500-file
// preview, a run's result, a 500-file scan with its smaller files open, and a check comparison.
import assert from "node:assert/strict";
import { after, before, test } from "./support/test.mjs";
import { describeViolations, loadFixture, seriousViolations, startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const CACHE_ID = "storage-recovery:clear-obsolete-caches";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// Resolves once every disclosure has opened and handled its toggle (which fills the preview's lists).
async function openAllDisclosures(page) {
  await page.evaluate(() =>
    Promise.all(
      [...document.querySelectorAll("#app details")]
        .filter((details) => !details.open)
        .map(
          (details) =>
            new Promise((resolve) => {
              details.addEventListener("toggle", resolve, { once: true });
              details.open = true;
            }),
        ),
    ),
  );
}

for (const report of ["today_attention", "today_critical"]) {
  test(`no serious or critical violations with every panel filled (${report})`, async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_today_orvane: { result: loadFixture(report) },
      get_orvane_missions: { result: panelFixture("missions") },
      preview_mission_action: { result: panelFixture("preview_caches_500") },
      run_mission_action: { result: panelFixture("result_partial") },
      scan_large_files: { result: panelFixture("scan_500") },
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_34_9") }],
    });
    try {
      await page.locator("#check-recovery").click();
      await page.locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
      await page.locator("#check-recovery").click();
      await page.locator(".recovery-comparison").waitFor();
      await page.locator("#scan-large-files").click();
      await page.locator(".large-file-summary").waitFor();
      await page.locator("#select-all-large").click();
      await page.locator(`[data-mission-toggle-details="${CACHE_ID}"]`).click();
      await page.getByRole("region", { name: "Clear obsolete caches preview" }).waitFor();
      await openAllDisclosures(page);
      assert.equal(await page.locator(".large-file-row").count(), 500);
      assert.equal(await page.locator(".mission-technical-file").count(), 500);
      // axe itself fetches the imported stylesheet, which the page's policy refuses: only page
      // errors from before each run count.
      assert.deepEqual(errors, []);
      let errorsSeen = errors.length;
      let violations = await seriousViolations(page);
      assert.deepEqual(violations, [], describeViolations(violations));
      errorsSeen = errors.length;

      await page.locator(`[data-mission-run="${CACHE_ID}"]`).click();
      await answerConfirmation(page, "Continue");
      await page.getByRole("region", { name: "Empty Trash result" }).waitFor();
      await bridge.waitForCalls("update_tray_score", 2);
      await openAllDisclosures(page);
      assert.deepEqual(errors.slice(errorsSeen), []);
      violations = await seriousViolations(page);
      assert.deepEqual(violations, [], describeViolations(violations));
    } finally {
      await close();
    }
  });
}
