// A scripted window.orvaneBridge, defined before the page script runs. It records every call and
// answers from a per-test table of command → answer, so a test can play the native side.
//
// An answer is one of:
//   { result: VALUE }   resolves with a JSON copy of VALUE (undefined becomes null)
//   { error: "TEXT" }   rejects with TEXT, as the shell does with a failure sentence
//   { hold: true }      stays pending until the test calls bridge.release(command, answer)
// or an array of those: the n-th call of the command takes the n-th entry, and the last entry
// answers every later call. A command with no answer rejects with "No scripted answer for NAME.".
//
// Every answer is delivered in a microtask and counted there, so once a test sees a call counted
// as answered, the page has also run whatever its code does next without a timer (the page's
// promise chains end before the next task, and a test's look into the page is a task).

import { until, WAIT_MS } from "./wait.mjs";

// Runs inside the page, before any page script.
function defineScriptedBridge(initialAnswers) {
  const state = {
    answers: initialAnswers,
    calls: [],
    counts: {},
    answered: {},
    callTotal: 0,
    answeredTotal: 0,
    held: [],
    listeners: {},
  };
  const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
  const answeredOne = (command) => {
    state.answered[command] = (state.answered[command] ?? 0) + 1;
    state.answeredTotal += 1;
  };
  const settle = (command, answer, resolve, reject) => {
    // A microtask, not a timer, so that a test's fake clock cannot stall the answer.
    queueMicrotask(() => {
      answeredOne(command);
      if (answer && Object.prototype.hasOwnProperty.call(answer, "error")) reject(String(answer.error));
      else resolve(copy(answer ? answer.result : undefined));
    });
  };
  const answerFor = (command) => {
    const entry = state.answers[command];
    const index = state.counts[command] ?? 0;
    state.counts[command] = index + 1;
    if (Array.isArray(entry)) return entry.length === 0 ? undefined : entry[Math.min(index, entry.length - 1)];
    return entry;
  };
  Object.defineProperty(window, "__orvaneScriptedBridge", { value: state });
  Object.defineProperty(window, "orvaneBridge", {
    value: Object.freeze({
      invoke(command, args) {
        state.calls.push({ command, args: args === undefined ? null : copy(args) });
        state.callTotal += 1;
        const answer = answerFor(command);
        return new Promise((resolve, reject) => {
          if (answer === undefined) {
            queueMicrotask(() => {
              answeredOne(command);
              reject(`No scripted answer for ${command}.`);
            });
          } else if (answer.hold) {
            state.held.push({ command, resolve, reject });
          } else {
            settle(command, answer, resolve, reject);
          }
        });
      },
      listen(eventName, handler) {
        (state.listeners[eventName] ??= []).push(handler);
      },
    }),
  });
  state.release = (command, answer) => {
    const at = state.held.findIndex((entry) => entry.command === command);
    if (at < 0) return false;
    const [entry] = state.held.splice(at, 1);
    settle(command, answer, entry.resolve, entry.reject);
    return true;
  };
  state.fire = (eventName) => {
    const handlers = state.listeners[eventName] ?? [];
    for (const handler of handlers) handler({ event: eventName, payload: null });
    return handlers.length;
  };
}

export class ScriptedBridge {
  constructor(page) {
    this.page = page;
  }

  // Replaces the answer of one command (for calls made from now on).
  async setAnswer(command, answer) {
    await this.page.evaluate(([name, value]) => {
      window.__orvaneScriptedBridge.answers[name] = value;
      window.__orvaneScriptedBridge.counts[name] = 0;
    }, [command, answer]);
  }

  // Every call so far, or those of one command: [{ command, args }].
  async calls(command) {
    const calls = await this.page.evaluate(() => window.__orvaneScriptedBridge.calls);
    return command === undefined ? calls : calls.filter((call) => call.command === command);
  }

  // The command names in call order.
  async commandOrder() {
    return (await this.calls()).map((call) => call.command);
  }

  async clearCalls() {
    await this.page.evaluate(() => {
      window.__orvaneScriptedBridge.calls.length = 0;
    });
  }

  // Waits until `command` has been called at least `count` times; resolves with its calls.
  async waitForCalls(command, count = 1, timeoutMs = WAIT_MS) {
    return until(
      () => this.calls(command),
      (calls) => calls.length >= count,
      (calls) => `expected ${count} call(s) of ${command}, saw ${calls.length}`,
      timeoutMs,
    );
  }

  // Waits until `count` calls of `command` in all (since the page loaded) have had their answers,
  // and the page has run what it does next on them.
  async waitForAnswers(command, count = 1, timeoutMs = WAIT_MS) {
    await until(
      () => this.page.evaluate((name) => window.__orvaneScriptedBridge.answered[name] ?? 0, command),
      (answered) => answered >= count,
      (answered) => `expected ${count} answered call(s) of ${command}, saw ${answered}`,
      timeoutMs,
    );
  }

  // Waits until every call the page made so far has had its answer (none is held), and the page
  // has run what it does next on them: its refreshes and loads have ended.
  async waitUntilAnswered(timeoutMs = WAIT_MS) {
    await until(
      () =>
        this.page.evaluate(() => {
          const state = window.__orvaneScriptedBridge;
          return { calls: state.callTotal, answered: state.answeredTotal };
        }),
      ({ calls, answered }) => answered === calls,
      ({ calls, answered }) => `expected every call answered, ${calls - answered} of ${calls} still open`,
      timeoutMs,
    );
  }

  // How many calls of `command` are held pending.
  async heldCount(command) {
    return this.page.evaluate(
      (name) => window.__orvaneScriptedBridge.held.filter((entry) => entry.command === name).length,
      command,
    );
  }

  // Answers the oldest held call of `command` (waiting for one to be held).
  async release(command, answer, timeoutMs = WAIT_MS) {
    await until(
      () =>
        this.page.evaluate(
          ([name, value]) => window.__orvaneScriptedBridge.release(name, value),
          [command, answer],
        ),
      (done) => done,
      () => `no held call of ${command} to release`,
      timeoutMs,
    );
  }

  // Sends a native event to every listener the page registered for it; resolves with their count.
  async fire(eventName) {
    return this.page.evaluate((name) => window.__orvaneScriptedBridge.fire(name), eventName);
  }

  async listenerCount(eventName) {
    return this.page.evaluate(
      (name) => (window.__orvaneScriptedBridge.listeners[name] ?? []).length,
      eventName,
    );
  }
}

// Installs the scripted bridge on `page` (before navigation) and returns its controller.
export async function installBridge(page, answers = {}) {
  await page.addInitScript(defineScriptedBridge, answers);
  return new ScriptedBridge(page);
}
