// The Today view drawn from reports: hero and greeting, domain cards, usage list, the choice of the
// recovery-plan panel, the browser task, the detail panel, colours by state, and native text that
// must stay text.

import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import {
  describeViolations,
  loadFixture,
  openPage,
  seriousViolations,
  startSuite,
  TODAY_SIZE,
} from "./support/harness.mjs";
import { answersFor, careApp, reportWithApps } from "./support/today_reports.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

async function openToday(report, options = {}) {
  const opened = await openPage(suite, { answers: answersFor(report), ...options });
  await opened.bridge.fire("orvane-show-today");
  await opened.page.waitForSelector("#app .today-shell");
  return opened;
}

const text = (page, selector) => page.locator(selector).first().innerText();

// One Today page for the tests that only draw reports; each draw goes through a visible refresh.
let shared;
async function drawToday(report, { viewport } = {}) {
  if (!shared) shared = await openToday(report);
  const { page, bridge } = shared;
  await page.setViewportSize(viewport ?? TODAY_SIZE);
  const before = (await bridge.calls("update_tray_score")).length;
  await bridge.setAnswer("get_today_orvane", { result: report });
  await page.evaluate(async () => {
    const state = (await import("./shared.js")).pageState;
    state.selectedApplication = null;
    state.careMessage = "";
  });
  await bridge.fire("orvane-refresh");
  await bridge.waitForCalls("update_tray_score", before + 1);
  await page.waitForSelector("#app .today-shell");
  return { page, bridge, errors: shared.errors, close: async () => {} };
}
after(async () => {
  await shared?.close();
});

describe("hero", () => {
  const greetings = [
    ["2026-03-02T11:59:00", "Good morning."],
    ["2026-03-02T12:00:00", "Good afternoon."],
    ["2026-03-02T17:59:00", "Good afternoon."],
    ["2026-03-02T18:00:00", "Good evening."],
    ["2026-03-02T00:00:00", "Good morning."],
  ];
  for (const [time, expected] of greetings) {
    test(`local ${time.slice(11, 16)} greets with "${expected}"`, async () => {
      // Local time in a zone away from UTC, so that a UTC hour would give a different greeting.
      const { page, close } = await openToday(loadFixture("today_healthy"), {
        clock: new Date(`${time}+09:00`),
        timezoneId: "Asia/Tokyo",
      });
      assert.equal(await text(page, ".today-hero h1"), expected);
      await close();
    });
  }

  test("lines and words follow the health state", async () => {
    const expectations = {
      healthy: ["You're in a good place to focus.", "Stable", "No urgent issue detected in this check."],
      attention: ["You're okay to keep going for now.", "Needs attention", "Your Mac still needs attention."],
      critical: ["Let's make a little room before deep work.", "Needs attention", "Your Mac still needs attention."],
    };
    for (const [state, [line, word, strip]] of Object.entries(expectations)) {
      const report = loadFixture(`today_${state}`);
      const { page, close } = await drawToday(report);
      assert.equal(await page.getAttribute(".today-shell", "data-state"), state);
      assert.equal(await page.getAttribute(".today-window", "aria-label"), "Orvane");
      assert.equal(await page.getAttribute(".today-summary", "aria-label"), "Today's Plan");
      assert.equal(await text(page, ".hero-line"), line);
      assert.equal(await page.textContent(".summary-time .summary-label"), "Current check");
      assert.equal(await text(page, ".summary-word"), word);
      assert.equal(await text(page, ".summary-time p"), report.primaryExplanation);
      assert.equal(await page.getAttribute(".today-hero .score-ring", "aria-label"), `Orvane score ${report.systemScore}`);
      assert.equal(await text(page, ".today-hero .score-ring-number"), String(report.systemScore));
      assert.equal(await page.textContent(".calm-strip strong"), strip);
      assert.equal(
        await page.textContent(".calm-strip p"),
        "Use Check my Mac to compare measurements. Storage cleanup alone may not resolve lag.",
      );
      assert.equal(await page.getAttribute(".calm-strip", "aria-label"), "Reassurance");
      await close();
    }
  });

  test("critical turns the ring and every good mark red; healthy keeps them green", async () => {
    const colours = async (state, mutate = () => {}) => {
      const report = loadFixture(`today_${state}`);
      mutate(report);
      const { page, close } = await drawToday(report);
      const result = await page.evaluate(() => ({
        ring: getComputedStyle(document.querySelector(".score-ring-value")).stroke,
        refreshOk: getComputedStyle(document.querySelector("#today-refresh-button")).color,
        goodDot: (() => {
          const dot = document.querySelector(".signal-dot.ok");
          return dot ? getComputedStyle(dot).backgroundColor : null;
        })(),
        careDot: (() => {
          const dot = document.querySelector(".signal-dot.needs-care");
          return dot ? getComputedStyle(dot).backgroundColor : null;
        })(),
      }));
      await close();
      return result;
    };
    const healthy = await colours("healthy");
    assert.equal(healthy.ring, "rgb(155, 232, 108)");
    assert.equal(healthy.goodDot, "rgb(155, 232, 108)");
    // A critical report with one fine domain, so that a good dot exists to be turned red.
    const critical = await colours("critical", (report) => {
      report.memoryHealth.label = "OK";
    });
    assert.equal(critical.ring, "rgb(255, 105, 97)");
    assert.equal(critical.goodDot, "rgb(255, 105, 97)");
    assert.equal(critical.careDot, "rgb(255, 181, 45)");
  });
});

describe("status grid", () => {
  test("four cards in order with words, texts, metrics and the Why? disclosure", async () => {
    const report = loadFixture("today_attention");
    report.applicationHealth = { label: "Care", headline: "Apps are heavy.", detail: "", value: "Code 45%", metricLabel: "", metricPercent: "" };
    report.memoryHealth = { label: "healthy", headline: "H", detail: "", value: "", metricLabel: "10 GB", metricPercent: "63%" };
    report.processorHealth = { label: "", headline: "Processor busy.", detail: "Detail wins.", value: "v", metricLabel: "m", metricPercent: "" };
    report.browserHealth = { label: "oK", headline: "h", detail: "", value: "Chrome: 1 GB", metricLabel: "", metricPercent: "6%" };
    const { page, close } = await drawToday(report);
    const cards = await page.$$eval(".today-status-grid .today-status-card", (nodes) =>
      nodes.map((card) => ({
        label: card.getAttribute("aria-label"),
        mark: card.classList.contains("needs-care") ? "needs-care" : card.classList.contains("ok") ? "ok" : "?",
        title: card.querySelector("h2").textContent,
        icon: card.querySelector("svg.domain-icon") !== null,
        word: card.querySelector(".status-word").textContent,
        text: card.querySelector(".status-card-text").textContent,
        metric: card.querySelector(".metric-line").textContent,
        bold: card.querySelector(".metric-line strong")?.textContent ?? null,
        why: card.querySelector("details summary").textContent,
        whyText: card.querySelector("details p").textContent,
        whyOpen: card.querySelector("details").open,
      })),
    );
    assert.equal(await page.getAttribute(".today-status-grid", "aria-label"), "System status");
    assert.deepEqual(cards, [
      { label: "Applications Needs attention", mark: "needs-care", title: "Applications", icon: true, word: "Needs attention", text: "Apps are heavy.", metric: "Code 45%", bold: null, why: "Why?", whyText: "Apps are heavy.", whyOpen: false },
      { label: "Memory Good", mark: "ok", title: "Memory", icon: true, word: "Good", text: "Pressure is low.", metric: "10 GB 63%", bold: "63%", why: "Why?", whyText: "Pressure is low.", whyOpen: false },
      { label: "Processor Needs attention", mark: "needs-care", title: "Processor", icon: true, word: "Needs attention", text: "Detail wins.", metric: "m", bold: null, why: "Why?", whyText: "Detail wins.", whyOpen: false },
      { label: "Browser Good", mark: "ok", title: "Browser", icon: true, word: "Good", text: "Chrome: 1 GB", metric: "Chrome: 1 GB 6%", bold: "6%", why: "Why?", whyText: "Chrome: 1 GB", whyOpen: false },
    ]);
    await close();
  });

  test("fallback texts of fine domains", async () => {
    const report = loadFixture("today_healthy");
    for (const key of ["applicationHealth", "memoryHealth", "processorHealth", "browserHealth"]) {
      report[key] = { label: "OK", headline: "unused", detail: "", value: "", metricLabel: "", metricPercent: "" };
    }
    const { page, close } = await drawToday(report);
    assert.deepEqual(await page.$$eval(".status-card-text", (nodes) => nodes.map((n) => n.textContent)), [
      "Everything looks clear.",
      "Pressure is low.",
      "Processor has room.",
      "Everything looks clear.",
    ]);
    await close();
  });
});

describe("usage list", () => {
  test("the first six applications with their second lines", async () => {
    const apps = Array.from({ length: 8 }, (_, i) => ({
      ...careApp(`App ${i}`, "none", { showOpportunity: false }),
      detail: i === 1 ? "" : `Detail ${i}`,
      impactLabel: i === 2 ? "" : `Impact ${i}`,
    }));
    apps[2].detail = "";
    const { page, close } = await drawToday(reportWithApps(apps));
    const items = await page.$$eval(".usage-list li", (nodes) =>
      nodes.map((n) => [n.querySelector("strong")?.textContent, n.querySelector("span")?.textContent]),
    );
    assert.deepEqual(items, [
      ["App 0", "Detail 0"],
      ["App 1", "Impact 1"],
      ["App 2", "Running normally."],
      ["App 3", "Detail 3"],
      ["App 4", "Detail 4"],
      ["App 5", "Detail 5"],
    ]);
    assert.equal(await text(page, ".usage-panel h2"), "Application usage");
    await close();
  });

  test("no applications: one line and no second line", async () => {
    const { page, close } = await drawToday(reportWithApps([]));
    assert.deepEqual(await page.$$eval(".usage-list li", (nodes) => nodes.map((n) => n.innerHTML.trim())), [
      "No non-browser application is standing out.",
    ]);
    await close();
  });
});

describe("recovery plan", () => {
  const NO_ACTION = "No action needed right now.";
  const planOf = (page) =>
    page.evaluate(() => {
      const panel = document.querySelector(".plan-column > .care-panel");
      if (!panel) return null;
      return {
        classes: panel.className,
        kicker: panel.querySelector(".kicker")?.textContent ?? null,
        texts: [...panel.querySelectorAll("h2, p, dt, dd > strong, dd > span")].map((e) => e.textContent.trim()),
      };
    });

  test("a healthy report with nothing to do shows the calm panel", async () => {
    const { page, close } = await drawToday(loadFixture("today_healthy"));
    const plan = await planOf(page);
    assert.equal(plan.classes, "care-panel calm-panel");
    assert.deepEqual(plan.texts, ["No action needed", "Nothing right now."]);
    await close();
  });

  test("one changed character in the recommendation, or a non-healthy state, shows the decision summary", async () => {
    for (const [state, recommendation] of [
      ["healthy", "No action needed right now!"],
      ["attention", NO_ACTION],
    ]) {
      const report = loadFixture("today_healthy");
      report.healthState = state;
      report.primaryRecommendation = recommendation;
      report.primaryExplanation = "Explanation here.";
      const { page, close } = await drawToday(report);
      const plan = await planOf(page);
      assert.equal(plan.classes, "care-panel attention-panel decision-summary");
      assert.deepEqual(plan.texts, [
        "\u2605 Recovery plan",
        "What is happening",
        recommendation,
        "Explanation here.",
        "Estimated benefit",
        "Check again to measure whether conditions improved.",
        "No safe one-click action yet. Finish what you're doing first.",
      ]);
      assert.equal(await page.textContent(".decision-block strong"), recommendation);
      await close();
    }
  });

  test("care tasks: the application suggestion first, then the browser task", async () => {
    const report = loadFixture("today_critical");
    const { page, close } = await drawToday(report);
    const plan = await planOf(page);
    assert.equal(plan.classes, "care-panel attention-panel");
    assert.equal(await page.textContent(".plan-column .kicker"), "\u2605 Recovery plan");
    assert.equal(await page.textContent(".plan-line"), "Least disruption first. Only the useful step is shown.");
    const tasks = await page.$$eval(".care-task", (nodes) =>
      nodes.map((n) => ({
        label: n.getAttribute("aria-label"),
        lines: [...n.querySelectorAll("p, strong, button")].map((e) => e.textContent),
      })),
    );
    assert.deepEqual(tasks, [
      {
        label: "Application",
        lines: [
          "Application",
          "Finder",
          "6.0 GB RAM \u00b7 10% CPU",
          "Finder can make window movement and file browsing feel heavier. Smallest action: restart Finder only, not the Mac. Expected interruption: about 5 seconds.",
          "We will compare system measurements after the action.",
          "Restart",
          "Later",
        ],
      },
      {
        label: "Browser",
        lines: [
          "Browser",
          "Google Chrome",
          "6.9 GB of 16.0 GB used - 40% CPU - 3 renderers",
          "Google Chrome is one of the likely reasons the Mac may feel slower.",
          "Save browser work first. We will measure again after the action.",
          "Restart",
        ],
      },
    ]);
    assert.equal(await page.getAttribute("[data-care-action]", "data-care-action"), "restartFinder:Finder");
    assert.equal(await page.getAttribute("[data-browser-action]", "data-browser-action"), "restartApp");
    assert.equal(await page.getAttribute("[data-browser-action]", "data-browser-target"), "Google Chrome");
    await close();
  });

  test("primary button text by action kind", async () => {
    const cases = [
      ["restartApp", "", "Restart"],
      ["quitApp", "", "Close"],
      ["restartFinder", "", "Restart"],
      ["openSomething", "Open it", "Open it"],
      ["openSomething", "", "Start"],
    ];
    for (const [kind, label, expected] of cases) {
      const report = reportWithApps([careApp("Slack", kind, { actionLabel: label })], "today_healthy");
      const { page, close } = await drawToday(report);
      assert.equal(await page.textContent("[data-care-action]"), expected, `${kind} ${label}`);
      await close();
    }
  });

  const browserCases = [
    { name: "name before the colon", value: "Firefox : 2 GB RAM", headline: "Firefox looks busy.", expected: ["Firefox", "Restart", "restartApp"] },
    { name: "Safari from the headline", value: "Safari 2 GB RAM", headline: "Safari looks heavy.", expected: ["Safari", "Quit", "quitApp"] },
    { name: "a longer word after the name", value: "", headline: "Microsoft Edge issues warnings.", expected: ["Microsoft Edge", "Restart", "restartApp"] },
    { name: "shortest beginning", value: "", headline: "Arc is what is slow", expected: ["Arc", "Restart", "restartApp"] },
    { name: "nothing to take", value: ":", headline: "Browsing is slow", expected: ["Browsing", "Restart", "restartApp"] },
    { name: "no name at all", value: "", headline: "Slow browsing.", expected: ["Browser", "Restart", "restartApp"] },
  ];
  for (const { name, value, headline, expected } of browserCases) {
    test(`browser task: ${name}`, async () => {
      const report = reportWithApps([], "today_healthy");
      report.browserHealth = { label: "Care", headline, detail: "Tabs are heavy.", value, metricLabel: "", metricPercent: "" };
      const { page, close } = await drawToday(report);
      const task = page.locator('.care-task[aria-label="Browser"]');
      assert.equal(await task.locator("strong").textContent(), expected[0]);
      assert.equal(await task.locator("button").textContent(), expected[1]);
      assert.equal(await task.locator("button").getAttribute("data-browser-action"), expected[2]);
      assert.equal(await task.locator(".task-metrics").textContent(), value);
      await close();
    });
  }
});

describe("detail panel", () => {
  test("a selected application shows its panel; Today goes back to the summary", async () => {
    const report = reportWithApps([careApp("Safari", "quitApp", { detail: "", impactLabel: "Safari is heavy." })]);
    const { page, close } = await drawToday(report);
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "quitApp:Safari";
      shared.renderCurrentView();
    });
    const panel = page.locator("main.application-detail-panel");
    await panel.waitFor();
    assert.equal(await panel.getAttribute("aria-label"), "Safari details");
    assert.equal(await panel.locator("h1").textContent(), "Safari");
    assert.equal(await panel.locator(".detail-eyebrow").textContent(), "Running");
    assert.equal(await panel.locator(".detail-hero p:last-child").textContent(), "Safari is heavy.");
    assert.equal(await panel.locator(".detail-care h2").textContent(), "Restart Safari when finished");
    assert.equal(await panel.locator(".detail-benefit").innerText(), "Estimated benefit\nMeasured after the action");
    assert.deepEqual(await panel.locator(".detail-buttons button").allTextContents(), ["Quit Safari", "Later", "Ignore"]);
    assert.equal(await page.locator(".today-summary").count(), 0);

    await page.click("#summary-view-button");
    await page.waitForSelector(".today-summary");
    assert.equal(await page.evaluate(async () => (await import("./shared.js")).pageState.selectedApplication), null);
    await close();
  });

  test("care action text by kind", async () => {
    const cases = [
      [careApp("Firefox", "restartApp"), "Restart Firefox"],
      [careApp("Finder", "restartFinder"), "Restart Finder"],
      [careApp("Tool", "custom", { actionLabel: "Tidy up" }), "Tidy up"],
      [careApp("Tool", "custom", { actionLabel: "", careLabel: "Care for Tool" }), "Care for Tool"],
    ];
    for (const [app, expected] of cases) {
      const { page, close } = await drawToday(reportWithApps([app]));
      await page.evaluate(async (key) => {
        const shared = await import("./shared.js");
        shared.pageState.selectedApplication = key;
        shared.renderCurrentView();
      }, `${app.actionKind}:${app.actionTarget}`);
      assert.equal(await page.textContent(".detail-buttons [data-care-action]"), expected);
      await close();
    }
  });

  test("a selected application the report no longer lists shows the summary", async () => {
    const { page, close } = await drawToday(reportWithApps([]));
    await page.evaluate(async () => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = "restartApp:Gone";
      shared.renderCurrentView();
    });
    await page.waitForSelector(".today-summary");
    assert.equal(await page.locator(".application-detail-panel").count(), 0);
    await close();
  });
});

describe("native text stays text", () => {
  const HOSTILE = `<img src=x onerror="window.__pwned=1"><b>bold</b>"'&amp;`;
  const ATTRIBUTE = `x"><img src=x onerror="window.__pwned=2">`;

  test("in every text of the summary, the tasks and the detail panel", async () => {
    const report = loadFixture("today_critical");
    report.primaryExplanation = HOSTILE;
    report.primaryRecommendation = HOSTILE;
    for (const key of ["applicationHealth", "memoryHealth", "processorHealth", "browserHealth"]) {
      Object.assign(report[key], { detail: HOSTILE, metricLabel: HOSTILE, metricPercent: HOSTILE, value: `${HOSTILE}: x` });
    }
    report.healthState = `critical" onclick="window.__pwned=3`;
    report.topApplications = [
      careApp(HOSTILE, "restartApp", { actionTarget: ATTRIBUTE, careDetail: HOSTILE, memoryDisplay: HOSTILE, detail: HOSTILE }),
    ];
    const { page, errors, close } = await drawToday(report);
    assert.equal(await page.locator("#app img").count(), 0);
    assert.equal(await page.locator("#app b").count(), 0);
    assert.equal(await text(page, ".summary-time p"), HOSTILE);
    assert.equal(await page.textContent(".care-task strong"), HOSTILE);
    assert.equal(await page.getAttribute("[data-care-action]", "data-care-action"), `restartApp:${ATTRIBUTE}`);
    assert.equal(await page.getAttribute("[data-browser-action]", "data-browser-target"), HOSTILE);
    assert.equal(await page.getAttribute(".today-shell", "data-state"), report.healthState);
    assert.equal(await page.textContent(".usage-list strong"), HOSTILE);

    await page.evaluate(async (key) => {
      const shared = await import("./shared.js");
      shared.pageState.selectedApplication = key;
      shared.renderCurrentView();
    }, `restartApp:${ATTRIBUTE}`);
    await page.waitForSelector(".application-detail-panel");
    assert.equal(await page.textContent(".application-detail-panel h1"), HOSTILE);
    assert.equal(await page.getAttribute(".application-detail-panel", "aria-label"), `${HOSTILE} details`);
    assert.equal(await page.locator("#app img").count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
    assert.deepEqual(errors, []);
    await close();
  });
});

describe("accessibility and layout", () => {
  for (const state of ["healthy", "attention", "critical"]) {
    test(`${state}: no serious axe violations; nothing wider than the window`, async () => {
      const { page, close } = await drawToday(loadFixture(`today_${state}`));
      const violations = await seriousViolations(page);
      assert.deepEqual(violations, [], describeViolations(violations));
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `horizontal overflow ${overflow}px at ${TODAY_SIZE.width}`);
      await close();
    });
  }

  test("below 760 px the rows fall to one column", async () => {
    const { page, close } = await drawToday(loadFixture("today_critical"), { viewport: { width: 700, height: 820 } });
    const columns = await page.evaluate(() =>
      [".today-hero", ".today-status-grid", ".today-panels"].map(
        (selector) => getComputedStyle(document.querySelector(selector)).gridTemplateColumns.split(" ").length,
      ),
    );
    assert.deepEqual(columns, [1, 1, 1]);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `horizontal overflow ${overflow}px`);
    await close();
  });
});
