// Runs axe-core inside the page. The source goes in through the DevTools protocol, which the
// page's Content-Security-Policy does not govern, so the page needs no exception for it.

import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
let axeSource;

// Resolves with the violations of impact "serious" or "critical" (axe's result records). `context`
// is an axe context (default: the whole document).
export async function seriousViolations(page, context = undefined) {
  axeSource ??= await readFile(require.resolve("axe-core/axe.min.js"), "utf8");
  if (!(await page.evaluate(() => typeof window.axe === "object"))) {
    await page.evaluate(axeSource);
  }
  const results = await page.evaluate(
    (target) => window.axe.run(target ?? document, { resultTypes: ["violations"] }),
    context,
  );
  return results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
}

// A readable summary of axe violations for an assertion message.
export function describeViolations(violations) {
  return violations
    .map((v) => `${v.id} (${v.impact}): ${v.help}\n  ${v.nodes.map((n) => n.target.join(" ")).join("\n  ")}`)
    .join("\n");
}
