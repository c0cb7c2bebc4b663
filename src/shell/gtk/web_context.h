#pragma once

// The WebKit context and settings of the app's one web view: the page served from the app's own
// scheme, storage in the user's data folder, and the lightest settings that keep the page whole.

#include <webkit2/webkit2.h>

#include "util/result.h"

namespace orvane::gtk {

// Call before any web view exists. `automation` lets WebKitWebDriver start sessions.
Result<WebKitWebContext*> create_web_context(bool automation);

// A new floating settings object for the view.
WebKitSettings* create_web_settings();

}  // namespace orvane::gtk
