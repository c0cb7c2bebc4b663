// Starts Debian's Chromium through playwright-core. No browser is ever downloaded: a missing
// /usr/bin/chromium is a failure of the suite, not a skip.

import { access, constants } from "node:fs/promises";
import { chromium } from "playwright-core";

export const CHROMIUM_PATH = process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Resolves with { browser, close() }. Playwright gives every launch a new empty profile folder of
// its own (it refuses a --user-data-dir argument) and removes it when the browser closes.
export async function launchBrowser() {
  try {
    await access(CHROMIUM_PATH, constants.X_OK);
  } catch {
    throw new Error(`Chromium is missing at ${CHROMIUM_PATH}; run scripts/setup to install it.`);
  }
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
  });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => {});
    },
  };
}
