// Render time of the Today view in Chromium: the full state (a report, the mission card with an
// open 500-file preview, a 500-file scan with its smaller files open, two recovery checks) against
// an empty Today view (the same report, nothing loaded), measured in the same run. Each figure is
// the median of 20 renders; "with layout" forces style and layout after the render, which is what
// a frame pays. Goals: the full render under 16 ms (one frame), a render that changes one checkbox
// under 4 ms.
import {
  loadFixture,
  startSuite,
} from "../../tests/page/support/harness.mjs";
import { openToday, panelFixture } from "../../tests/page/fixtures/panels/panel_page.mjs";

const RENDERS = 20;
const WARM_UP = 3;
const CACHE_ID = "storage-recovery:clear-obsolete-caches";

// Runs inside the page: `count` renders of the current view through the page's own renderer,
// each prepared by `mode`: "again" renders the unchanged state (what the minute timer does),
// "checkbox" ticks or unticks one file's checkbox (its change handler renders), "fresh" empties the
// root first, so the whole view is built and parsed anew.
async function measureRenders(page, count, warmUp, mode = "again") {
  return page.evaluate(
    async ([renders, warm, how]) => {
      const shared = await import(new URL("shared.js", document.baseURI).href);
      const root = document.getElementById("app");
      const median = (values) => {
        const sorted = [...values].sort((a, b) => a - b);
        const mid = sorted.length >> 1;
        return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
      };
      const scriptOnly = [];
      const withLayout = [];
      for (let i = 0; i < warm + renders; i += 1) {
        let act = () => shared.renderCurrentView();
        if (how === "checkbox") {
          const box = root.querySelector(".large-file-review [data-select-file]:not([disabled])");
          act = () => box.click();
        } else if (how === "fresh") {
          root.replaceChildren();
          void root.offsetHeight;
        }
        const start = performance.now();
        act();
        const rendered = performance.now();
        void document.body.getBoundingClientRect().height;
        void root.scrollHeight;
        const laidOut = performance.now();
        if (i >= warm) {
          scriptOnly.push(rendered - start);
          withLayout.push(laidOut - start);
        }
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      }
      return {
        script: median(scriptOnly),
        layout: median(withLayout),
        nodes: root.getElementsByTagName("*").length,
      };
    },
    [count, warmUp, mode],
  );
}

const report = loadFixture("today_critical");
const suite = await startSuite();
try {
  const empty = await openToday(suite, { get_today_orvane: { result: report } });
  await empty.bridge.waitForCalls("get_orvane_missions", 1);
  const emptyTimes = await measureRenders(empty.page, RENDERS, WARM_UP);
  await empty.close();

  const full = await openToday(suite, {
    get_today_orvane: { result: report },
    get_orvane_missions: { result: panelFixture("missions") },
    preview_mission_action: { result: panelFixture("preview_caches_500") },
    scan_large_files: { result: panelFixture("scan_500") },
    check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_34_9") }],
  });
  const { page } = full;
  await page.locator("#check-recovery").click();
  await page.locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
  await page.locator("#check-recovery").click();
  await page.locator(".recovery-comparison").waitFor();
  await page.locator("#scan-large-files").click();
  await page.locator(".large-file-summary").waitFor();
  await page.locator("#select-all-large").click();
  await page.locator("#smaller-files summary").click();
  await page.locator(`[data-mission-toggle-details="${CACHE_ID}"]`).click();
  await page.locator(".storage-preview").waitFor();
  // Both lists of the preview open, as a user reading it would leave them.
  const preview = page.locator(".storage-preview");
  await preview.locator("summary", { hasText: "Files affected" }).click();
  await preview.locator("summary", { hasText: "Show technical details" }).click();
  const fullTimes = await measureRenders(page, RENDERS, WARM_UP);
  const checkboxTimes = await measureRenders(page, RENDERS, WARM_UP, "checkbox");
  const freshTimes = await measureRenders(page, RENDERS, WARM_UP, "fresh");
  if (
    (await page.locator(".large-file-row").count()) !== 500 ||
    (await preview.locator(".mission-file").count()) !== 500 ||
    (await preview.locator(".mission-technical-file").count()) !== 500
  ) {
    throw new Error("the full state did not hold the 500-file preview and the 500-file scan");
  }
  await full.close();

  const row = (name, t) =>
    `${name.padEnd(44)} ${t.script.toFixed(2).padStart(8)} ms ${t.layout.toFixed(2).padStart(10)} ms ${String(t.nodes).padStart(8)}`;
  console.log(`Today view render, median of ${RENDERS} (Chromium)`);
  console.log(`${"state".padEnd(44)} ${"script".padStart(11)} ${"with layout".padStart(13)} ${"elements".padStart(8)}`);
  console.log(row("empty Today view (reference)", emptyTimes));
  console.log(row("full: mission + 500-file preview + 500 scan", fullTimes));
  console.log(row("full, one checkbox changed", checkboxTimes));
  console.log(row("full, built into an empty root", freshTimes));
  const ratio = (t) => (t.layout / emptyTimes.layout).toFixed(2);
  console.log(
    `ratios to the empty view (with layout): full ${ratio(fullTimes)}x, one checkbox ${ratio(checkboxTimes)}x, ` +
      `built anew ${ratio(freshTimes)}x; goals: full under 16 ms, one checkbox under 4 ms`,
  );
} finally {
  await suite.close();
}
