#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "platform/folder_files.h"
#include "preferences/settings.h"

namespace orvane {

inline constexpr const char* kSettingsFileName = "settings.json";
// Beside the settings file: held by every Orvane process for a whole change.
inline constexpr const char* kSettingsLockName = "settings.lock";
inline constexpr const char* kSettingsBusy =
    "Another Orvane window is changing the settings. Try again in a moment.";

// Where the settings and the login item live, and the program a login starts.
struct SettingsPlaces {
  std::optional<std::string> config_folder;     // holds settings.json
  std::optional<std::string> autostart_folder;  // holds the login item
  std::string program_path;
};

// The settings as stored: read fresh on every load (another copy may have changed them), written
// whole and atomically on every change. Safe to use from several threads and several processes:
// a change is read, applied and written under the settings lock, waiting at most `lock_wait`.
class SettingsStore {
 public:
  explicit SettingsStore(SettingsPlaces places, std::chrono::milliseconds lock_wait = kLockWait)
      : places_(std::move(places)), lock_wait_(lock_wait) {}

  // The stored settings, the defaults where the file is missing or damaged.
  Settings load();
  // Checks `changes` field by field, then, holding the settings lock, reads the stored settings
  // again, applies the changes, creates or removes the login item and stores the result; the
  // settings now in force, or the sentences of every bad field, or kSettingsBusy.
  Result<Settings> change(const nlohmann::json& changes);

 private:
  // The settings in `config` (none: the defaults) and the login item.
  Settings read_from(const UniqueFd* config);
  SettingsPlaces places_;
  std::chrono::milliseconds lock_wait_;
  std::mutex mutex_;
};

// The places of this user's session ($XDG_CONFIG_HOME) and of this program.
SettingsPlaces session_settings_places();

}  // namespace orvane
