// Renders that keep the user's place (focus, open disclosures, scroll), a mission that stays
// fresh, and progress and Stop for long work.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { startSuite } from "./support/harness.mjs";
import { careApp, reportWithApps } from "./support/today_reports.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const START = new Date("2026-12-16T10:00:00");

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// The Today view with a finished scan of the review fixture, and the fake clock installed.
async function openScanned(answers = {}, scan = "scan_review") {
  const opened = await openToday(
    suite,
    { scan_large_files: { result: panelFixture(scan) }, ...answers },
    { clock: START },
  );
  await opened.page.locator("#scan-large-files").click();
  await opened.page.locator(".large-file-summary").waitFor();
  return opened;
}

// One tick of the 60-second timer and the quiet refresh it starts.
async function timerRefresh(page, bridge) {
  const before = (await bridge.calls("update_tray_score")).length;
  await page.clock.runFor(60_000);
  await bridge.waitForCalls("update_tray_score", before + 1);
}

// A report that offers care for one application.
const CARE_REPORT = reportWithApps([careApp("Slack", "restartApp")]);

// The Today view as the document shows it is what a fresh build of its markup shows: the same
// elements and texts, attributes in any order, and the same ticks and open disclosures.
async function expectFreshBuild(page, label) {
  const views = await page.evaluate(async () => {
    const base = document.baseURI;
    const { pageState } = await import(new URL("shared.js", base).href);
    const { todayMarkup } = await import(new URL("today_view.js", base).href);
    const { freshView } = await import(new URL("render.js", base).href);
    const root = document.getElementById("app");
    const fresh = freshView(root, todayMarkup(pageState.report));
    const canonical = (view) => {
      const copy = view.cloneNode(true);
      for (const element of copy.querySelectorAll("*")) {
        const attributes = [...element.attributes].map(({ name, value }) => [name, value]).sort();
        for (const [name] of attributes) element.removeAttribute(name);
        for (const [name, value] of attributes) element.setAttribute(name, value);
      }
      const states = [...view.querySelectorAll("input, details[data-open-tracked]")].map((element) =>
        element.tagName === "INPUT" ? `${element.dataset.selectFile ?? element.id}:${element.checked}` : `open:${element.open}`,
      );
      return { markup: copy.innerHTML, states };
    };
    return { live: canonical(root), fresh: canonical(fresh) };
  });
  assert.equal(views.live.markup, views.fresh.markup, label);
  assert.deepEqual(views.live.states, views.fresh.states, label);
}

const focusedSelectId = (page) => page.evaluate(() => document.activeElement?.dataset?.selectFile ?? null);

describe("renders keep the user's place", () => {
  test("focus stays on a checkbox through a selection change and a timer refresh", async () => {
    const { page, bridge, errors, close } = await openScanned();
    try {
      const box = page.locator('[data-select-file="1765890000123456789-40"]');
      await box.focus();
      await page.keyboard.press("Space");
      await page.locator(".large-file-selection", { hasText: "Selected 1 file" }).waitFor();
      assert.equal(await focusedSelectId(page), "1765890000123456789-40");
      assert.equal(await box.isChecked(), true);
      await timerRefresh(page, bridge);
      assert.equal(await focusedSelectId(page), "1765890000123456789-40");
      // The keyboard goes on from there.
      await page.keyboard.press("Space");
      await page.locator(".large-file-selection", { hasText: "Selected 0 files" }).waitFor();
      assert.equal(await focusedSelectId(page), "1765890000123456789-40");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an open Files affected list, its open group and an open Why? stay open through a timer refresh", async () => {
    const { page, bridge, errors, close } = await openToday(
      suite,
      {
        get_orvane_missions: { result: panelFixture("missions") },
        preview_mission_action: { result: panelFixture("preview_trash") },
      },
      { clock: START },
    );
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      const files = page.locator(".storage-preview details.mission-disclosure", { hasText: "Files affected" });
      await files.locator(":scope > summary").click();
      const group = files.locator(".mission-group details");
      await group.locator("summary").click();
      const why = page.locator(".today-status-card .why-disclosure").first();
      await why.locator("summary").click();
      await timerRefresh(page, bridge);
      await timerRefresh(page, bridge);
      assert.equal(await files.evaluate((d) => d.open), true);
      assert.equal(await group.evaluate((d) => d.open), true);
      assert.equal(await why.evaluate((d) => d.open), true);
      assert.equal(await files.locator(".mission-file").count(), 3);
      // The other Why? disclosures stay as they were: closed.
      assert.deepEqual(
        await page.locator(".today-status-card .why-disclosure").evaluateAll((list) => list.map((d) => d.open)),
        [true, false, false, false],
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the preview's long lists are not walked again when the preview around them changes", async () => {
    const { page, errors, close } = await openToday(suite, {
      get_orvane_missions: { result: panelFixture("missions") },
      preview_mission_action: { result: panelFixture("preview_trash") },
      explain_mission_action: {
        result: {
          actionId: TRASH_ID,
          title: "Empty Trash",
          reason: "Trash holds items you discarded.",
          confidence: "High",
          confidenceReason: "Already discarded.",
          expectedBenefit: "3.2 GB",
          risk: "Cannot be restored.",
          interruption: "None",
        },
      },
    });
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      const lists = page.locator(".storage-preview ul.mission-file-list");
      await lists.first().waitFor({ state: "attached" });
      // A probe put into each list outlives a render only if the render did not walk that list.
      await lists.evaluateAll((all) => {
        for (const list of all) list.insertAdjacentHTML("beforeend", '<li class="probe"></li>');
      });
      await page.locator(".storage-preview [data-mission-explain]").click();
      await page.locator(".storage-preview .mission-explanation").waitFor();
      const probes = await lists.evaluateAll((all) => all.map((list) => list.querySelectorAll(":scope > .probe").length));
      assert.deepEqual(probes, [1, 1]);
      assert.equal(await lists.first().locator(".mission-file").count(), 3);
      await lists.evaluateAll((all) => {
        for (const list of all) list.querySelector(":scope > .probe").remove();
      });
      await expectFreshBuild(page, "the preview with its explanation");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the file list keeps its scroll position, and unchanged rows stay the same elements", async () => {
    const { page, bridge, errors, close } = await openScanned({}, "scan_500");
    try {
      const list = page.locator(".large-file-review .large-file-list").first();
      await list.evaluate((element) => {
        element.scrollTop = 900;
        window.__firstRow = element.querySelector(".large-file-row");
      });
      const scrolled = await list.evaluate((element) => element.scrollTop);
      assert.ok(scrolled > 0);
      await page.locator("#select-all-large").click();
      await timerRefresh(page, bridge);
      assert.equal(await list.evaluate((element) => element.scrollTop), scrolled);
      assert.equal(await list.evaluate((element) => element.querySelector(".large-file-row") === window.__firstRow), true);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a ticked checkbox changes its own row and the selection controls, nothing else", async () => {
    const { page, errors, close } = await openScanned();
    try {
      await page.locator("#smaller-files summary").click();
      // Every element a render changes, named by its row or, outside the rows, the region it is in.
      const changedBy = (selector) =>
        page.evaluate(async (target) => {
          const root = document.getElementById("app");
          const touched = new Set();
          const observer = new MutationObserver((records) => {
            for (const record of records) {
              const element = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
              const row = element.closest(".large-file-row");
              touched.add(row ? row.id : (element.closest("[data-region]")?.dataset.region ?? "outside every region"));
            }
          });
          observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
          root.querySelector(target).click();
          await new Promise((resolve) => requestAnimationFrame(resolve));
          observer.disconnect();
          const rowOf = (element) => element.closest(".large-file-row").id;
          return { touched: [...touched].sort(), row: rowOf(root.querySelector(target)) };
        }, selector);
      // One in the large list, then one in the smaller list.
      for (const id of ["1765890000123456789-40", "1765890000123456789-21"]) {
        const { touched, row } = await changedBy(`[data-select-file="${id}"]`);
        assert.deepEqual(touched, [row, "large-file-controls"].sort(), id);
      }
      assert.equal(await page.locator(".large-file-selection", { hasText: "Selected 2 files" }).count(), 1);
      // The view emptied under the page is built whole again by the next render.
      const rebuilt = await page.evaluate(async () => {
        const { renderCurrentView } = await import(new URL("shared.js", document.baseURI).href);
        const root = document.getElementById("app");
        root.replaceChildren();
        renderCurrentView();
        return root.querySelectorAll(".large-file-row input:checked").length;
      });
      assert.equal(rebuilt, 2);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("after a render the view is exactly what a fresh build of its markup shows", async () => {
    const { page, errors, close } = await openScanned({
      get_orvane_missions: { result: panelFixture("missions") },
      preview_mission_action: { result: panelFixture("preview_trash") },
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_34_9") }],
    });
    try {
      await page.locator("#select-all-large").click();
      await page.locator("#smaller-files summary").click();
      await page.locator('[data-select-file="1765890000123456789-21"]').check();
      await page.locator("#ai-files-only").check();
      await page.locator("#ai-files-only").uncheck();
      await page.locator('[data-select-file="1765890000123456789-11"]').check();
      await page.locator("#check-recovery").click();
      await page.locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
      await page.locator("#check-recovery").click();
      await page.locator(".recovery-comparison").waitFor();
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await page.locator(".storage-preview").waitFor();
      await expectFreshBuild(page, "every panel filled");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

describe("renders that add, move and remove regions", () => {
  // Each step, then the view is checked against a fresh build of its markup.
  // Another view drawn into the same root, then Today again.
  const visitAndReturn = (page, view) =>
    page.evaluate(async (name) => {
      const shared = await import(new URL("shared.js", document.baseURI).href);
      for (const next of [name, "today"]) {
        shared.pageState.view = next;
        shared.renderCurrentView();
      }
    }, view);

  test("views, scans, the AI filter and a move to Trash leave the view as a fresh build shows it", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      scan_large_files: [
        { result: panelFixture("scan_review") },
        { hold: true },
        { result: panelFixture("scan_review") },
      ],
      get_work_progress: { result: { scan: { entries: 12345, root: "Downloads" }, check: null } },
      trash_reviewed_files: { result: "Moved 1 file to Trash." },
    });
    try {
      const steps = [
        ["a scan", async () => {
          await page.locator("#scan-large-files").click();
          await page.locator(".large-file-summary").waitFor();
        }],
        ["a tick in the smaller list", async () => {
          await page.locator("#smaller-files summary").click();
          await page.locator('[data-select-file="1765890000123456789-21"]').check();
        }],
        ["the settings view and back", () => visitAndReturn(page, "settings")],
        ["a new scan over the old results, its region kept", async () => {
          await page.evaluate(() => {
            window.__controls = document.querySelector('[data-region="large-file-controls"]');
          });
          await page.locator("#scan-large-files").click();
          await page.locator(".scan-progress").waitFor();
          assert.equal(
            await page.evaluate(() => document.querySelector('[data-region="large-file-controls"]') === window.__controls),
            true,
          );
        }],
        ["a scan with no large files", async () => {
          await bridge.release("scan_large_files", { result: panelFixture("scan_small_only") });
          await page.locator(".large-file-empty").waitFor();
        }],
        ["a scan with both lists, AI only, a tick", async () => {
          await page.locator("#scan-large-files").click();
          await page.locator('[data-region="large-file-list"]').waitFor();
          await page.locator("#ai-files-only").check();
          await page.locator('[data-select-file="1765890000123456789-11"]').check();
        }],
        ["AI only off (which clears the selection), a tick", async () => {
          await page.locator("#ai-files-only").uncheck();
          await page.locator('[data-select-file="1765890000123456789-40"]').check();
        }],
        ["the quick view and back", () => visitAndReturn(page, "quick")],
        ["a move to Trash, the lists gone", async () => {
          await page.locator("#trash-large-files").click();
          await answerConfirmation(page, "Continue");
          await page.locator(".large-file-controls").waitFor({ state: "detached" });
        }],
      ];
      for (const [label, step] of steps) {
        await step();
        await expectFreshBuild(page, label);
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

describe("a mission that stays fresh", () => {
  test("the quiet refresh asks again for a mission older than five minutes, not a younger one", async () => {
    const { page, bridge, errors, close } = await openToday(
      suite,
      { get_orvane_missions: { result: panelFixture("missions") } },
      { clock: START },
    );
    try {
      await page.locator(`[data-mission-run="${TRASH_ID}"]`).waitFor();
      for (let minute = 1; minute <= 5; minute += 1) await timerRefresh(page, bridge);
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
      await timerRefresh(page, bridge);
      await bridge.waitForCalls("get_orvane_missions", 2);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an open preview holds the reload back, and a reload answer does not close one opened meanwhile", async () => {
    const { page, bridge, errors, close } = await openToday(
      suite,
      {
        get_orvane_missions: [{ result: panelFixture("missions") }, { hold: true }],
        preview_mission_action: { result: panelFixture("preview_trash") },
      },
      { clock: START },
    );
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await page.locator(".storage-preview").waitFor();
      for (let minute = 1; minute <= 6; minute += 1) await timerRefresh(page, bridge);
      assert.equal((await bridge.calls("get_orvane_missions")).length, 1);
      // Closed, the next quiet refresh reloads; a preview opened while it is out stays open.
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await page.locator(".storage-preview").waitFor({ state: "detached" });
      await timerRefresh(page, bridge);
      await bridge.waitForCalls("get_orvane_missions", 2);
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await page.locator(".storage-preview").waitFor();
      const fresher = panelFixture("missions");
      fresher.topMission.title = "I found 7.1 GB that appears safe to recover.";
      await bridge.release("get_orvane_missions", { result: fresher });
      await page.getByRole("heading", { name: fresher.topMission.title }).waitFor();
      assert.equal(await page.locator(".storage-preview").count(), 1);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

describe("progress of long work", () => {
  test("scan progress shows as a count and a line, and Stop ends the scan with a partial result", async () => {
    const partial = { ...panelFixture("scan_review"), partial: true, scanned: 4321 };
    const { page, bridge, errors, close } = await openToday(suite, {
      scan_large_files: { hold: true },
      get_work_progress: { result: { scan: { entries: 12345, root: "Downloads" }, check: null } },
      stop_large_file_scan: { result: null },
      check_recovery: { result: panelFixture("check_cpu_40") },
    });
    try {
      await page.locator("#scan-large-files").click();
      const check = page.locator("#check-recovery");
      assert.equal(await check.isDisabled(), true);
      assert.equal(await check.getAttribute("title"), "Wait until the file scan ends.");
      await bridge.fire("orvane-scan-progress");
      const line = page.locator(".scan-progress-line");
      await line.filter({ hasText: "12,345 entries examined · now in Downloads" }).waitFor();
      assert.equal(await page.locator("progress.scan-progress-bar").count(), 1);
      await page.locator("#stop-large-file-scan").click();
      await bridge.waitForCalls("stop_large_file_scan", 1);
      await bridge.release("scan_large_files", { result: partial });
      await page.locator(".large-file-summary", { hasText: "Partial scan" }).waitFor();
      assert.match(await page.locator(".large-file-summary").textContent(), /4,321 entries checked/);
      assert.equal(await page.locator(".scan-progress").count(), 0);
      assert.equal(await check.isDisabled(), false);
      assert.equal(await check.getAttribute("title"), null);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a stop that comes too late shows the native sentence only while the scan still runs", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      scan_large_files: { hold: true },
      stop_large_file_scan: { error: "No large-file scan is running." },
    });
    try {
      await page.locator("#scan-large-files").click();
      await page.locator("#stop-large-file-scan").click();
      await page.locator(".storage-status", { hasText: "No large-file scan is running." }).waitFor();
      await bridge.release("scan_large_files", { result: panelFixture("scan_review") });
      await page.locator(".large-file-summary").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("while the check runs its buttons are disabled and say why, and it names its sample", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_today_orvane: { result: CARE_REPORT },
      check_recovery: { hold: true },
      get_work_progress: { result: { scan: null, check: { sample: 2, samples: 3 } } },
    });
    try {
      await page.locator("#check-recovery").click();
      assert.equal(await page.locator("#check-recovery").isDisabled(), true);
      const scan = page.locator("#scan-large-files");
      assert.equal(await scan.isDisabled(), true);
      assert.equal(await scan.getAttribute("title"), "Wait until the three measurements end.");
      const careButton = page.locator("[data-care-action]");
      assert.equal(await careButton.isDisabled(), true);
      assert.equal(await careButton.getAttribute("title"), "Wait until the three measurements end.");
      await bridge.fire("orvane-check-progress");
      await page.locator(".recovery-sample", { hasText: "Taking measurement 2 of 3…" }).waitFor();
      await bridge.release("check_recovery", { result: panelFixture("check_cpu_40") });
      await page.locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
      assert.equal(await page.locator(".recovery-sample").count(), 0);
      assert.equal(await scan.isDisabled(), false);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("during a care action the second one and the check are held back", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_today_orvane: { result: CARE_REPORT },
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_35") }],
      perform_care_action: { hold: true },
    });
    try {
      const care = page.locator("[data-care-action]");
      await care.click();
      await answerConfirmation(page, "Continue");
      await bridge.waitForCalls("perform_care_action", 1);
      assert.equal(await care.isDisabled(), true);
      assert.equal(await care.getAttribute("title"), "Wait until the care action ends.");
      assert.equal(await page.locator("#check-recovery").getAttribute("title"), "Wait until the care action ends.");
      await bridge.release("perform_care_action", { result: "Done." });
      await bridge.waitForCalls("check_recovery", 2);
      await page.locator("#check-recovery:not([disabled])").waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
