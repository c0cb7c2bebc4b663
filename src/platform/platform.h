#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

// The platform seam: everything that depends on which desktop Orvane serves. A layout decides the
// places storage care and the file review work in, the installed-application lookup, which
// processes are the user's and how browsers are told apart, and the words the user reads; nothing
// else depends on it. Beside this header: places.h (the layout's places), process.h (the process
// runner), the freedesktop readers the linux layout uses, and the seams each build platform fills
// from its own folder, one file per seam (linux/ today; the list is ORVANE_PLATFORM_SEAMS in
// CMakeLists.txt): system_calls.h, directory_ops.h, own_processes.h, power.h and login_item.h.
namespace orvane::platform {

enum class Layout { kMacos, kLinux };

// The layout ORVANE_PLATFORM names ("macos" or "linux"); unset or empty means the build
// platform's own. Any other value: a sentence naming the accepted values.
Result<Layout> layout_from_environment();

// The process's layout. Set once at start by the command line, before any worker runs; until then
// it is the build platform's default.
Layout layout();
void set_layout(Layout layout);

std::string_view layout_name(Layout layout);

// The one rule for the home folder: HOME when it is an absolute path, otherwise none (an unset,
// empty or relative HOME is never guessed at, so nothing is ever removed from the wrong place).
// Callers say the failure in their own words.
std::optional<std::string> home_folder();

}  // namespace orvane::platform
