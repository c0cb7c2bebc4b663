// node:test's test and hooks, each with a time limit, so that a page that never answers fails its
// test instead of holding up the whole run. The limit lives here, not in the runner's
// --test-timeout option, which node 18 does not have.

import { after as nodeAfter, before as nodeBefore, test as nodeTest } from "node:test";

export { describe } from "node:test";

export const TEST_TIMEOUT_MS = 600_000;

// test(name, fn) or test(name, options, fn); options may set a timeout of their own.
export function test(name, options, fn) {
  if (typeof options === "function") return nodeTest(name, { timeout: TEST_TIMEOUT_MS }, options);
  return nodeTest(name, { timeout: TEST_TIMEOUT_MS, ...options }, fn);
}

export const before = (fn) => nodeBefore(fn, { timeout: TEST_TIMEOUT_MS });
export const after = (fn) => nodeAfter(fn, { timeout: TEST_TIMEOUT_MS });
