#pragma once

#include <string_view>

namespace orvane::gtk {

// The name of the script message channel between the page and the shell.
inline constexpr const char* kBridgeChannel = "orvane";

// Defines window.orvaneBridge before the page's own script runs. Replies arrive as JSON text and
// are parsed, never evaluated; events are emitted through a symbol-keyed function so that the
// bridge object itself holds exactly `invoke` and `listen`.
inline constexpr std::string_view kBridgeScript = R"js((() => {
  "use strict";
  if (window.orvaneBridge) return;
  const channel = window.webkit.messageHandlers.orvane;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const listeners = new Map();
  const unsent = "Orvane could not send this call to the app.";

  const invoke = (command, args) => {
    let message;
    try {
      message = stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (_) {
      return Promise.reject(unsent);
    }
    return channel.postMessage(message).then(
      (reply) => {
        const answer = parse(reply);
        if (Object.prototype.hasOwnProperty.call(answer, "error")) throw answer.error;
        return answer.ok;
      },
      (error) => {
        throw typeof error === "string" ? error : unsent;
      },
    );
  };

  // Events sent before the page listens for them (while its modules still load) wait for the
  // first listener, in the order they came.
  let held = [];
  const deliver = (name) => {
    for (const handler of listeners.get(name) || []) {
      try {
        handler();
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  };
  const deliverHeld = () => {
    const waiting = held;
    held = [];
    for (const name of waiting) {
      if (listeners.has(name)) deliver(name);
      else held.push(name);
    }
  };

  const listen = (eventName, handler) => {
    if (typeof handler !== "function") return;
    const name = String(eventName);
    if (!listeners.has(name)) listeners.set(name, []);
    listeners.get(name).push(handler);
    if (held.length > 0) setTimeout(deliverHeld);
  };

  const emit = (name) => {
    const event = String(name);
    if (listeners.has(event)) deliver(event);
    else if (held.length < 16) held.push(event);
  };

  Object.defineProperty(window, "orvaneBridge", {
    value: Object.freeze({ invoke, listen }),
    enumerable: true,
  });
  Object.defineProperty(window, Symbol.for("orvane.emit"), { value: emit });
})();
)js";

// Runs inside the page to deliver one event; the name arrives as an argument, never as text.
inline constexpr const char* kEmitEventFunction = "window[Symbol.for('orvane.emit')](name);";

// Runs inside the page to read its view state, as JSON text (see view_state.js); "null" when the
// page does not say.
inline constexpr const char* kViewStateFunction =
    "const read = window[Symbol.for('orvane.viewState')];"
    "return typeof read === 'function' ? JSON.stringify(read()) : 'null';";

}  // namespace orvane::gtk
