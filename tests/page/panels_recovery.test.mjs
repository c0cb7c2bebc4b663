// The recovery-check panel: the measurement line, the comparison with the previous check, the
// exclusion with the large-file panel, and the checks around a care action.
import assert from "node:assert/strict";
import { after, before, describe, test } from "./support/test.mjs";
import { loadFixture, startSuite } from "./support/harness.mjs";
import { answerConfirmation, openToday, panelFixture } from "./fixtures/panels/panel_page.mjs";

let suite;
before(async () => {
  suite = await startSuite();
});
after(async () => {
  await suite?.close();
});

function panel(page) {
  return page.getByRole("region", { name: "Check what is slowing your Mac" });
}

const NO_GUARANTEE = " These measurements do not guarantee that lag has resolved.";

async function runTwoChecks(page) {
  const check = panel(page).locator("#check-recovery");
  await check.click();
  await panel(page).locator("#check-recovery", { hasText: "Check again and compare" }).waitFor();
  await check.click();
  await panel(page).locator(".recovery-comparison").waitFor();
}

describe("recovery check", () => {
  test("the first check shows its measurement line; a held check disables both panels", async () => {
    const { page, bridge, errors, close } = await openToday(suite, { check_recovery: { hold: true } });
    try {
      const check = panel(page).locator("#check-recovery");
      assert.equal(await check.textContent(), "Check my Mac");
      await check.click();
      await panel(page).locator("#check-recovery", { hasText: "Taking three measurements…" }).waitFor();
      assert.equal(await check.isDisabled(), true);
      assert.equal(await page.locator("#scan-large-files").isDisabled(), true);
      await bridge.release("check_recovery", { result: panelFixture("check_cpu_40") });
      await panel(page).locator(".recovery-measured").waitFor();
      assert.equal(await page.locator("#scan-large-files").isDisabled(), false);
      const zone = await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);
      const minutesSeconds = new Intl.DateTimeFormat("en-GB", { timeZone: zone, minute: "2-digit", second: "2-digit" })
        .format(new Date(1_765_890_000_000));
      const line = await panel(page).locator(".recovery-measured").textContent();
      assert.ok(line.startsWith("Measured "), line);
      assert.ok(line.includes(minutesSeconds), `${line} should hold the local time ${minutesSeconds}`);
      assert.ok(
        line.endsWith(" · CPU 40% · Memory used 12.00 GB · Swap 2.00 GB · Disk available 80.00 GB"),
        line,
      );
      assert.equal(
        await panel(page).locator(".recovery-suggestion strong").textContent(),
        panelFixture("check_cpu_40").suggestedAction,
      );
      assert.equal(await panel(page).locator(".recovery-comparison").count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  for (const [name, second, changes, verdict] of [
    [
      "40 → 35",
      "check_cpu_35",
      "CPU -5 percentage points · Memory \u22121.00 GB · Swap +0 MB · Free disk +0 MB",
      "This check does not show a clear fall in CPU demand.",
    ],
    [
      "40 → 34.9",
      "check_cpu_34_9",
      "CPU -5 percentage points · Memory +1.00 GB · Swap \u22121.00 GB · Free disk +1.07 GB",
      "CPU demand fell during this check.",
    ],
  ]) {
    test(`comparison ${name}`, async () => {
      const { page, close } = await openToday(suite, {
        check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture(second) }],
      });
      try {
        await runTwoChecks(page);
        const lines = await panel(page).locator(".recovery-comparison p").allTextContents();
        assert.deepEqual(lines, ["Change since previous check", changes, verdict + NO_GUARANTEE]);
      } finally {
        await close();
      }
    });
  }

  test("a failed check reports in the large-file status line and keeps the checks", async () => {
    const { page, close } = await openToday(suite, {
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { error: "Could not run top: <no such file>" }],
    });
    try {
      await panel(page).locator("#check-recovery").click();
      await panel(page).locator(".recovery-measured").waitFor();
      await panel(page).locator("#check-recovery").click();
      await page.locator(".storage-status", { hasText: "Could not measure recovery" }).waitFor();
      assert.equal(
        await page.locator(".storage-status").textContent(),
        "Could not measure recovery: Could not run top: <no such file>",
      );
      assert.match(await panel(page).locator(".recovery-measured").textContent(), /CPU 40%/);
      assert.equal(await panel(page).locator(".recovery-comparison").count(), 0);
    } finally {
      await close();
    }
  });
});

describe("care action flow", () => {
  test("measures before and after the action, and the panel compares them", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_today_orvane: { result: loadFixture("today_critical") },
      check_recovery: [{ result: panelFixture("check_cpu_40") }, { result: panelFixture("check_cpu_34_9") }],
      perform_care_action: { result: "Finder restarted." },
    });
    try {
      await page.locator("[data-care-action]").first().click();
      await answerConfirmation(page, "Continue");
      await panel(page).locator(".recovery-comparison").waitFor();
      await bridge.waitForCalls("update_tray_score", 2);
      const order = (await bridge.commandOrder()).filter((name) => name === "check_recovery" || name === "perform_care_action");
      assert.deepEqual(order, ["check_recovery", "perform_care_action", "check_recovery"]);
      assert.match(await panel(page).locator(".recovery-comparison").textContent(), /CPU demand fell during this check\./);
    } finally {
      await close();
    }
  });

  test("while a check runs a care action waits: disabled, saying why, and free again after", async () => {
    const { page, bridge, close } = await openToday(suite, {
      get_today_orvane: { result: loadFixture("today_critical") },
      check_recovery: [{ hold: true }, { result: panelFixture("check_cpu_40") }],
      perform_care_action: { result: "Finder restarted." },
    });
    try {
      await panel(page).locator("#check-recovery").click();
      await bridge.waitForCalls("check_recovery", 1);
      const care = page.locator("[data-care-action]").first();
      assert.equal(await care.isDisabled(), true);
      assert.equal(await care.getAttribute("title"), "Wait until the three measurements end.");
      await bridge.release("check_recovery", { result: panelFixture("check_cpu_35") });
      await panel(page).locator(".recovery-measured").waitFor();
      assert.equal(await care.isDisabled(), false);
      assert.equal(await care.getAttribute("title"), null);
      await care.click();
      await answerConfirmation(page, "Continue");
      await bridge.waitForCalls("perform_care_action", 1);
    } finally {
      await close();
    }
  });
});
