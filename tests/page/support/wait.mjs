// Waiting on something observable, with a deadline and a sentence saying what never happened.

const POLL_MS = 20;
export const WAIT_MS = 5000;

// Polls `read` until `done(value)` holds and resolves with that value; past the deadline throws
// `message(value)`. The polling runs here in the test, so a fake page clock does not hold it up.
export async function until(read, done, message, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (done(value)) return value;
    if (Date.now() > deadline) throw new Error(message(value));
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

// Waits until `predicate(arg)`, run in the page (it may be async), returns true.
export async function waitInPage(page, predicate, message, { arg, timeoutMs = WAIT_MS } = {}) {
  await until(
    () => page.evaluate(predicate, arg),
    (value) => value === true,
    () => message,
    timeoutMs,
  );
}
