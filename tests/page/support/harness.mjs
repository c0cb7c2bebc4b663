// One import for page tests: server, browser, scripted bridge, fixtures, window events, axe.

import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./browser.mjs";
import { installBridge } from "./bridge.mjs";
import { startServer } from "./server.mjs";

export { launchBrowser, CHROMIUM_ARGS, CHROMIUM_PATH } from "./browser.mjs";
export { installBridge, ScriptedBridge } from "./bridge.mjs";
export { startServer, UI_DIR } from "./server.mjs";
export { seriousViolations, describeViolations } from "./axe.mjs";
export { until, waitInPage } from "./wait.mjs";

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../fixtures");

// A fresh copy of tests/page/fixtures/{name}.json (e.g. "today_healthy").
export function loadFixture(name) {
  return JSON.parse(readFileSync(path.join(FIXTURES, `${name}.json`), "utf8"));
}

export const TODAY_SIZE = { width: 1180, height: 820 };
export const QUICK_SIZE = { width: 440, height: 560 };

// Starts one server and one browser for a test file. Call close() in after().
export async function startSuite() {
  const server = await startServer();
  let launched;
  try {
    launched = await launchBrowser();
  } catch (error) {
    await server.close();
    throw error;
  }
  return {
    server,
    browser: launched.browser,
    close: async () => {
      await launched.close();
      await server.close();
    },
  };
}

// Opens the page in a new context with the scripted bridge.
// options: answers (bridge table), viewport (default Today size), storage (localStorage entries
// set before the page script runs, values as strings), clock (a time: installs Playwright's fake
// clock at it before the page loads), reducedMotion ("reduce" | "no-preference").
// Resolves with { page, bridge, errors, close() }; `errors` collects uncaught page errors and
// console errors (a Content-Security-Policy violation is one).
export async function openPage(suite, options = {}) {
  const context = await suite.browser.newContext({
    viewport: options.viewport ?? TODAY_SIZE,
    reducedMotion: options.reducedMotion ?? "no-preference",
    // The dark palette unless a test asks for the light one (the page follows the desktop).
    colorScheme: options.colorScheme ?? "dark",
    ...(options.timezoneId ? { timezoneId: options.timezoneId } : {}),
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  const bridge = await installBridge(page, options.answers ?? {});
  // The shell's platform facts, as it defines them before the page script runs.
  if (options.platform !== undefined) {
    await page.addInitScript((platform) => {
      Object.defineProperty(window, "orvanePlatform", {
        value: Object.freeze({ ...platform, words: Object.freeze({ ...platform.words }) }),
        enumerable: true,
      });
    }, options.platform);
  }
  // The view state the last window's page handed over, as the window process defines it.
  if (options.restoredView !== undefined) {
    await page.addInitScript((state) => {
      Object.defineProperty(window, Symbol.for("orvane.restoredView"), { value: Object.freeze(state) });
    }, options.restoredView);
  }
  // The newest report the app measured, as the JSON text the window process defines.
  if (options.lastReport !== undefined) {
    await page.addInitScript((text) => {
      Object.defineProperty(window, Symbol.for("orvane.lastReport"), { value: text });
    }, options.lastReport);
  }
  if (options.storage) {
    await page.addInitScript((entries) => {
      if (sessionStorage.getItem("orvane-test-storage-set")) return;
      sessionStorage.setItem("orvane-test-storage-set", "1");
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  if (options.clock !== undefined) await page.clock.install({ time: options.clock });
  await page.goto(suite.server.url);
  return { page, bridge, errors, context, close: () => context.close() };
}

// Window and document events the page reacts to.
export async function focusWindow(page) {
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
}

export async function blurWindow(page) {
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
}

// Makes document.hidden read `hidden` and sends visibilitychange.
export async function setDocumentHidden(page, hidden) {
  await page.evaluate((value) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
    Object.defineProperty(document, "visibilityState", {
      configurable: true,
      get: () => (value ? "hidden" : "visible"),
    });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Focuses the window and waits until the root holds the view (or screen) matching `selector`.
export async function activateAndWait(page, selector = ".quick-shell, .today-shell") {
  await focusWindow(page);
  await page.waitForSelector(`#app ${selector}`);
}
