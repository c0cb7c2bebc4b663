#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "history/settings.h"

namespace orvane {

inline constexpr const char* kSettingsFileName = "settings.json";

// Where the settings and the login item live, and the program a login starts.
struct SettingsPlaces {
  std::optional<std::string> config_folder;     // holds settings.json
  std::optional<std::string> autostart_folder;  // holds the login item
  std::string program_path;
};

// The settings as stored: read fresh on every load (another copy may have changed them), written
// whole and atomically on every change. Safe to use from several threads.
class SettingsStore {
 public:
  explicit SettingsStore(SettingsPlaces places) : places_(std::move(places)) {}

  // The stored settings, the defaults where the file is missing or damaged.
  Settings load();
  // Checks `changes` field by field, then stores the result and creates or removes the login
  // item; the settings now in force, or the sentences of every bad field.
  Result<Settings> change(const nlohmann::json& changes);

 private:
  Settings load_locked();
  SettingsPlaces places_;
  std::mutex mutex_;
};

// The places of this user's session ($XDG_CONFIG_HOME) and of this program.
SettingsPlaces session_settings_places();

}  // namespace orvane
