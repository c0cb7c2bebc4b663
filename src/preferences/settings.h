#pragma once

// The few things the user sets: the greeting's name, which notifications come, how often the
// machine is sampled in the background, and whether Orvane starts at login.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/result.h"

namespace orvane {

inline constexpr size_t kMaxGreetingNameCharacters = 40;

struct Settings {
  std::string greeting_name;  // empty: the account's own name
  bool notify_critical = true;
  bool notify_low_space = true;
  bool notify_focus = true;
  int sample_minutes = 5;  // 0 (off), 5, 15 or 60
  // Not stored with the rest: whether the login item exists is the truth.
  bool start_at_login = false;
  bool operator==(const Settings&) const = default;
};

// {"greetingName":…,"notifyCritical":…,"notifyLowSpace":…,"notifyFocus":…,"sampleMinutes":…,
//  "startAtLogin":…}
std::string settings_json(const Settings& settings);

// `base` with the fields of `changes` (a JSON object; absent fields keep their value). Every bad
// field is checked and answered with its own sentence; the failure holds them all, in key order.
Result<Settings> apply_settings(Settings base, const nlohmann::json& changes);

// The settings a stored file holds. A file that is not JSON, or a field with a bad value, gives
// the defaults for what cannot be read: a damaged file never stops the app.
Settings settings_from_file(std::string_view text);

}  // namespace orvane
