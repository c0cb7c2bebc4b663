// The desktop's words and the person's name from window.orvanePlatform, the keyboard, and the
// narrow window.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { loadFixture, openPage, startSuite } from "./support/harness.mjs";
import { careApp, reportWithApps } from "./support/today_reports.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

const TRASH_ID = "storage-recovery:empty-trash";
const LINUX = {
  givenName: "Ada",
  words: { computer: "computer", system: "the system", fileManager: "Files", settings: "Settings" },
};

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

// What the native side sends under the linux layout: its own texts already speak of the
// computer, and the file manager is an application like any other.
function linuxReport() {
  const text = JSON.stringify(reportWithApps([careApp("Files", "restartFinder"), careApp("Slack", "quitApp")]))
    .replaceAll("your Mac", "your computer")
    .replaceAll("macOS", "the system")
    .replaceAll("Finder", "Files");
  return JSON.parse(text);
}

const FORBIDDEN = /Mac|macOS|Finder/;

async function visibleText(page) {
  return page.evaluate(() => document.body.innerText);
}

describe("the desktop's words", () => {
  test("no visible text names Mac, macOS or Finder across the views under the linux words", async () => {
    const result = { ...panelFixture("result_success"), actionId: TRASH_ID };
    const { page, bridge, errors, close } = await openPage(suite, {
      platform: LINUX,
      answers: {
        get_today_orvane: [{ error: "The check could not run." }, { hold: true }, { result: linuxReport() }],
        update_tray_score: { result: null },
        get_orvane_missions: { result: panelFixture("missions") },
        preview_mission_action: { result: panelFixture("preview_trash") },
        run_mission_action: { result: { ...result, verified: false } },
        scan_large_files: { result: panelFixture("scan_review") },
        check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_35") }],
        perform_care_action: { result: "Asked Files to restart." },
        open_today_window: { result: null },
      },
    });
    try {
      await bridge.fire("orvane-show-today");
      const seen = [];
      const look = async (where) => {
        const text = await visibleText(page);
        seen.push(where);
        assert.doesNotMatch(text, FORBIDDEN, `${where}: ${text.match(FORBIDDEN)?.[0]}`);
      };
      // The error screen, then the loading screen, then the views.
      await page.locator(".error-shell").waitFor();
      await look("error screen");
      await page.locator("#retry-button").click();
      await page.locator(".loading-shell").waitFor();
      await look("loading screen");
      await bridge.release("get_today_orvane", { result: linuxReport() });
      await page.locator(".today-shell").waitFor();
      await look("Today view");
      assert.equal(await page.locator(".today-hero h1").textContent(), greetingWith("Ada", await page.evaluate(() => new Date().getHours())));
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      await page.locator(".storage-preview details.mission-disclosure").first().locator(":scope > summary").click();
      await look("mission preview");
      await page.locator(`[data-mission-run="${TRASH_ID}"]`).click();
      await page.locator("dialog.action-confirmation").waitFor();
      await look("mission confirmation");
      await answerConfirmation(page, "Continue");
      await page.locator(".storage-result").waitFor();
      await look("mission result");
      await page.locator("#scan-large-files").click();
      await page.locator(".large-file-row").first().waitFor();
      await page.locator("#select-all-large").click();
      await look("file review");
      await page.locator("#check-recovery").click();
      await page.locator(".recovery-measured").waitFor();
      await look("recovery check");
      await bridge.fire("orvane-show-quick-checkin");
      await page.locator(".quick-shell").waitFor();
      await look("Quick check-in");
      await page.locator("[data-quick-detail-action]").click();
      await page.locator(".application-detail-panel").waitFor();
      await look("application detail");
      await page.locator(".application-detail-panel [data-care-action]").click();
      await page.locator("dialog.action-confirmation").waitFor();
      await look("care confirmation");
      await answerConfirmation(page, "Cancel");
      assert.equal(seen.length, 11);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the words are parameters of the texts: Restart Files, Show in Files, Check my computer", async () => {
    const { page, close } = await openToday(
      suite,
      { get_today_orvane: { result: linuxReport() }, scan_large_files: { result: panelFixture("scan_review") } },
      { platform: LINUX },
    );
    try {
      await page.locator("#check-recovery", { hasText: "Check my computer" }).waitFor();
      await page.locator(".calm-strip", { hasText: "Use Check my computer to compare measurements." }).waitFor();
      await page.locator("[data-care-action]", { hasText: "Restart" }).first().waitFor();
      await page.locator("#scan-large-files").click();
      await page.locator("[data-reveal-file]", { hasText: "Show in Files" }).first().waitFor();
      await page.locator(".large-file-selection", { hasText: "Empty Trash in Files only after" }).waitFor();
    } finally {
      await close();
    }
  });

  test("without platform facts the page keeps the macOS texts and greets nobody", async () => {
    const { page, close } = await openToday(suite, {
      get_today_orvane: { result: reportWithApps([careApp("Finder", "restartFinder")]) },
      scan_large_files: { result: panelFixture("scan_review") },
    });
    try {
      await page.locator("#check-recovery", { hasText: "Check my Mac" }).waitFor();
      assert.match(await page.locator(".today-hero h1").textContent(), /^Good (morning|afternoon|evening)\.$/);
      await page.locator("#scan-large-files").click();
      await page.locator("[data-reveal-file]", { hasText: "Show in Finder" }).first().waitFor();
      await page.locator("[data-care-action]").click();
      const question = await answerConfirmation(page, "Cancel");
      assert.equal(
        question,
        "Orvane will ask macOS to restart finder for Finder. Save unfinished work first; unsaved entries can be lost. Continue?",
      );
    } finally {
      await close();
    }
  });
});

function greetingWith(name, hour) {
  const word = hour < 12 ? "Good morning" : hour < 18 ? "Good afternoon" : "Good evening";
  return `${word}, ${name}.`;
}

describe("the keyboard", () => {
  test("Escape closes the open disclosure, then the preview, then does nothing", async () => {
    const { page, bridge, errors, close } = await openToday(suite, {
      get_orvane_missions: { result: panelFixture("missions") },
      preview_mission_action: { result: panelFixture("preview_trash") },
    });
    try {
      await page.locator(`[data-mission-toggle-details="${TRASH_ID}"]`).click();
      const files = page.locator(".storage-preview details.mission-disclosure").first();
      await files.locator(":scope > summary").click();
      await page.keyboard.press("Escape");
      assert.equal(await files.evaluate((d) => d.open), false);
      assert.equal(await page.locator(".storage-preview").count(), 1);
      await page.keyboard.press("Escape");
      await page.locator(".storage-preview").waitFor({ state: "detached" });
      const before = await page.locator("#app").innerHTML();
      await page.keyboard.press("Escape");
      assert.equal(await page.locator("#app").innerHTML(), before);
      assert.equal((await bridge.calls("preview_mission_action")).length, 1);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  for (const key of ["F5", "Control+r", "Control+R"]) {
    test(`${key} refreshes as the refresh button does`, async () => {
      const { page, bridge, close } = await openToday(suite, { get_today_orvane: [{ result: loadFixture("today_attention") }, { error: "Gone." }] });
      try {
        const before = (await bridge.calls("get_today_orvane")).length;
        await page.keyboard.press(key);
        await bridge.waitForCalls("get_today_orvane", before + 1);
        // A visible refresh that fails shows the error screen, as the button's does; the page
        // itself was not reloaded.
        await page.locator(".error-shell").waitFor();
        assert.equal(await page.evaluate(() => performance.getEntriesByType("navigation").length), 1);
      } finally {
        await close();
      }
    });
  }

  test("Tab reaches every control of the Today view", async () => {
    const { page, close } = await openToday(suite, {
      get_today_orvane: { result: reportWithApps([careApp("Slack", "restartApp")]) },
      get_orvane_missions: { result: panelFixture("missions") },
      scan_large_files: { result: panelFixture("scan_review") },
    });
    try {
      await page.locator("#scan-large-files").click();
      await page.locator(".large-file-row").first().waitFor();
      await page.locator("#smaller-files summary").click();
      // A group of radio buttons is one stop, its checked button (arrow keys move inside it).
      const controls = await page.evaluate(() =>
        [...document.querySelectorAll("#app button:not([disabled]), #app input:not([disabled]), #app summary")]
          .filter((element) => element.getClientRects().length > 0)
          .filter((element) => element.type !== "radio" || element.checked)
          .map((element, index) => (element.dataset.tabProbe = String(index))),
      );
      await page.locator("#today-refresh-button").focus();
      const reached = new Set();
      for (let step = 0; step < controls.length * 2 + 40; step += 1) {
        const probe = await page.evaluate(() => document.activeElement?.dataset?.tabProbe ?? null);
        if (probe !== null) reached.add(probe);
        await page.keyboard.press("Tab");
      }
      const missed = controls.filter((probe) => !reached.has(probe));
      assert.deepEqual(missed, []);
    } finally {
      await close();
    }
  });
});

describe("the window", () => {
  for (const [width, columns] of [[960, 1], [961, 2]]) {
    test(`at ${width} px the Today panels take ${columns} column(s)`, async () => {
      const { page, close } = await openToday(suite, {}, { viewport: { width, height: 720 } });
      try {
        const tracks = await page.locator(".today-panels").evaluate((element) => getComputedStyle(element).gridTemplateColumns.split(" ").length);
        assert.equal(tracks, columns);
      } finally {
        await close();
      }
    });
  }

  test("the header is solid where the blur is not drawn", async () => {
    const { page, close } = await openToday(suite);
    try {
      const header = await page.locator(".today-titlebar").evaluate((element) => {
        const style = getComputedStyle(element);
        return {
          blurred: CSS.supports("backdrop-filter", "blur(1px)") || CSS.supports("-webkit-backdrop-filter", "blur(1px)"),
          filter: style.backdropFilter || style.webkitBackdropFilter || "none",
          background: style.backgroundColor,
        };
      });
      // Chromium draws the blur; the rule for browsers that do not is checked in the stylesheet.
      assert.equal(header.blurred, true);
      assert.match(header.filter, /blur/);
      const rule = await page.evaluate(() =>
        [...document.styleSheets]
          .flatMap((sheet) => [...sheet.cssRules])
          .filter((r) => r instanceof CSSSupportsRule && r.conditionText.startsWith("not"))
          .flatMap((r) => [...r.cssRules])
          .find((r) => r.selectorText === ".today-titlebar")?.style.getPropertyValue("background") ?? null,
      );
      // The page background itself, with no transparency.
      assert.equal(rule, "var(--bg)");
    } finally {
      await close();
    }
  });
});
