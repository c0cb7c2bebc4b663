#pragma once

// One app per user session: a second start hands its request to the running app and ends.

#include <gio/gio.h>

#include <functional>

#include "shell/desktop_app.h"

namespace orvane::gtk {

class SingleInstance {
 public:
  // `show` runs in the first app, on the main loop, for each later start's request.
  explicit SingleInstance(std::function<void(ShowAtStart)> show);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Claims the app's name on the session bus. False when another app already holds it; `request`
  // has then been handed to that app. Without a session bus every start runs on its own.
  bool claim(ShowAtStart request);

 private:
  GApplication* application_;
  std::function<void(ShowAtStart)> show_;
};

}  // namespace orvane::gtk
