#pragma once

// Care actions that only the desktop can carry out: asking an allowed browser to quit or to
// restart, restarting Finder and opening the Storage settings. Each answers with one sentence
// for the user. Nothing is ever forced to quit, and only the browsers of a short list are
// controlled.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace orvane {

// How long a restarted application gets to close before it is checked: enough for a browser that
// quits at once, short enough that an open save dialog is noticed rather than waited for.
inline constexpr std::chrono::nanoseconds kQuitGraceTime =
    std::chrono::seconds(1) + std::chrono::nanoseconds(200'000'000);

// Waits for the given time; tests pass one that returns at once.
using Pause = std::function<void(std::chrono::nanoseconds)>;

// Carries out the care action `action_kind` ("quitApp", "restartApp", "restartFinder",
// "openStorageSettings") for `target` and returns the sentence for the user, or the failure.
// Blocks for as long as the tools take.
Result<std::string> platform_perform_care_action(std::string_view action_kind,
                                                 std::string_view target);
Result<std::string> platform_perform_care_action(std::string_view action_kind,
                                                 std::string_view target, const Pause& pause);

// Success only for the applications Orvane may control (exact, case-sensitive names): under the
// linux layout the browsers its report names.
Status ensure_allowed_app_target(std::string_view target);

// Asks the application to quit through AppleScript; it may decline (an unsaved document).
Status quit_application(std::string_view target);

// Opens the application by name.
Status open_application(std::string_view target);

// `text` as the inside of an AppleScript string literal: backslashes doubled first, then a
// backslash before each double quote.
std::string escape_applescript(std::string_view text);

}  // namespace orvane
