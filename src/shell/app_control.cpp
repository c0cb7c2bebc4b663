/*
 * Carries out desktop care actions by running external tools: osascript asks an app to quit or
 * whether it is running, open launches apps and settings, and killall restarts the file manager.
 * platform_perform_care_action dispatches on the action name. Quit and restart first pass the
 * target through ensure_allowed_app_target, so only listed browsers reach osascript. Restart never
 * forces anything: it asks, pauses for kQuitGraceTime, and reopens only when AppleScript answers
 * that the app is no longer running. Each path returns one sentence for the user or a failure.
 */
#include "shell/app_control.h"

#include <array>
#include <thread>
#include <vector>

#include "collectors/macos/linux_browsers.h"
#include "platform/process.h"
#include "platform/words.h"
#include "shell/run_status.h"
#include "util/utf8.h"

namespace orvane {
namespace {

// Exact, case-sensitive names used outside the linux layout; the same text is passed to
// AppleScript and to open -a.
constexpr std::array<std::string_view, 4> kAllowedTargets = {"Safari", "Firefox", "Google Chrome",
                                                             "Microsoft Edge"};

constexpr std::string_view kUnknownKind =
    "Orvane does not know how to perform that care action yet.";
constexpr std::string_view kNotAllowed = "Orvane will not control that application yet.";
constexpr std::string_view kStorageAddress = "x-apple.systempreferences:com.apple.settings.Storage";
constexpr std::string_view kSystemSettingsBundle = "com.apple.systempreferences";

// The target sits inside a quoted AppleScript string, so it is escaped and a quote in the name
// cannot end the literal.
std::string quit_script(std::string_view target) {
  return "tell application \"" + escape_applescript(target) + "\" to quit";
}

std::string is_running_script(std::string_view target) {
  return "application \"" + escape_applescript(target) + "\" is running";
}

Result<std::string> quit_app(std::string_view target) {
  if (auto allowed = ensure_allowed_app_target(target); !allowed) return Failure{allowed.error()};
  if (auto quit = quit_application(target); !quit) return Failure{quit.error()};
  return std::string(target) + " has been asked to quit.";
}

Result<std::string> restart_app(std::string_view target, const Pause& pause) {
  if (auto allowed = ensure_allowed_app_target(target); !allowed) return Failure{allowed.error()};
  if (auto quit = quit_application(target); !quit) return Failure{quit.error()};
  pause(kQuitGraceTime);
  // A non-zero exit, or any answer other than "false", is treated as still running, so the app is
  // never reopened while an old copy may remain.
  auto check = run_process("osascript", {"-e", is_running_script(target)});
  if (!check) return Failure{check.error()};
  const std::string answer = decode_utf8_lossy(check->standard_output);
  // Trimmed so surrounding white space, such as a trailing line break, does not stop the match.
  if (check->succeeded && trim_unicode_space(answer) == "false") {
    if (auto opened = open_application(target); !opened) return Failure{opened.error()};
    return std::string(target) + " has been restarted.";
  }
  return Failure{std::string(target) +
                 " is still running, possibly waiting for you to save work. It was not forced "
                 "to quit."};
}

// "Finder" is the name killall knows the file manager by, whatever the desktop calls it.
Result<std::string> restart_finder() {
  const platform::Words words = platform::words();
  if (auto killed = run_status("killall", {"Finder"}, "Could not restart " + words.file_manager);
      !killed)
    return Failure{killed.error()};
  return platform::capitalized(words.file_manager) + " has been restarted.";
}

Result<std::string> open_storage_settings() {
  // The first failure's text is dropped: only the fallback's failure reaches the user, and either
  // success gives the same sentence.
  if (!run_status("open", {std::string(kStorageAddress)}, "Could not open Storage Settings")) {
    // The pane's own address is not known everywhere; System Settings itself is the next best.
    auto settings = run_status("open", {"-b", std::string(kSystemSettingsBundle)},
                               "Could not open " + platform::words().settings);
    if (!settings) return Failure{settings.error()};
  }
  return std::string("Storage Settings has been opened.");
}

}  // namespace

Result<std::string> platform_perform_care_action(std::string_view action_kind,
                                                 std::string_view target) {
  // Really sleeps; the overload below takes the pause as a parameter so tests need not wait the
  // 1.2 seconds.
  return platform_perform_care_action(action_kind, target, [](std::chrono::nanoseconds time) {
    std::this_thread::sleep_for(time);
  });
}

Result<std::string> platform_perform_care_action(std::string_view action_kind,
                                                 std::string_view target, const Pause& pause) {
  if (action_kind == "quitApp") return quit_app(target);
  if (action_kind == "restartApp") return restart_app(target, pause);
  if (action_kind == "restartFinder") return restart_finder();
  if (action_kind == "openStorageSettings") return open_storage_settings();
  // An unknown kind fails without running any tool.
  return Failure{std::string(kUnknownKind)};
}

Status ensure_allowed_app_target(std::string_view target) {
  // The browsers the report names are the ones its care actions may act on.
  if (platform::layout() == platform::Layout::kLinux) {
    if (is_linux_browser_name(target)) return Done{};
    return Failure{std::string(kNotAllowed)};
  }
  for (auto allowed : kAllowedTargets)
    if (target == allowed) return Done{};
  return Failure{std::string(kNotAllowed)};
}

Status quit_application(std::string_view target) {
  return run_status("osascript", {"-e", quit_script(target)},
                    "Could not ask " + std::string(target) + " to quit");
}

Status open_application(std::string_view target) {
  return run_status("open", {"-a", std::string(target)}, "Could not open " + std::string(target));
}

// Order matters: escaping quotes first and then doubling backslashes would double the backslash
// just added. For a"b\c the result is a\"b\\c.
std::string escape_applescript(std::string_view text) {
  std::string doubled;
  for (char c : text) {
    if (c == '\\') doubled.push_back('\\');
    doubled.push_back(c);
  }
  std::string escaped;
  for (char c : doubled) {
    if (c == '"') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

}  // namespace orvane
