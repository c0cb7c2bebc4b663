#include "preferences/settings_store.h"

#include <optional>

#include "platform/folder_files.h"
#include "platform/login_item.h"
#include "platform/user_folders.h"

namespace orvane {
namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

}  // namespace

// No lock: the file is only ever replaced whole, so a read sees the old or the new settings, and
// a reader (the history's report observer among them) never waits on a change held up by another
// process's lock.
Settings SettingsStore::load() {
  if (!places_.config_folder) return read_from(nullptr);
  auto folder = open_folder_creating(*places_.config_folder, false);
  return read_from(folder ? &folder.value() : nullptr);
}

Settings SettingsStore::read_from(const UniqueFd* config) {
  Settings settings;
  if (config != nullptr) {
    auto text = read_small_file(*config, kSettingsFileName, kMaxSettingsBytes);
    if (text && text.value()) settings = settings_from_file(*text.value());
  }
  if (places_.autostart_folder) {
    auto folder = open_folder_creating(*places_.autostart_folder, false);
    settings.start_at_login = folder && platform::has_login_item(folder.value());
  }
  return settings;
}

Result<Settings> SettingsStore::change(const nlohmann::json& changes) {
  // Bad fields are answered before anything is opened or locked; the checks do not depend on
  // what is stored.
  if (auto checked = apply_settings(Settings{}, changes); !checked) return checked;
  if (!places_.config_folder || !places_.autostart_folder) {
    return Failure{"Orvane cannot store settings without a home folder."};
  }
  std::lock_guard lock(mutex_);
  auto config = open_folder_creating(*places_.config_folder);
  if (!config) return Failure{config.error()};
  auto held = FileLock::acquire(config.value(), kSettingsLockName, lock_wait_, kSettingsBusy);
  if (!held) return Failure{held.error()};
  // Another process may have stored a change since this one last read: read again inside the
  // lock, through the folder just locked, so that change is kept.
  const Settings before = read_from(&config.value());
  auto after = apply_settings(before, changes);
  if (!after) return after;
  // The login item first, and taken back if the file cannot be written, so a failed change
  // leaves everything as it was.
  const bool login_changes = after.value().start_at_login != before.start_at_login;
  std::optional<UniqueFd> autostart;
  if (login_changes) {
    auto opened = open_folder_creating(*places_.autostart_folder);
    if (!opened) return Failure{opened.error()};
    autostart.emplace(std::move(opened.value()));
    if (auto set = platform::set_start_at_login(*autostart, after.value().start_at_login,
                                                places_.program_path);
        !set) {
      return Failure{set.error()};
    }
  }
  Settings stored = after.value();
  stored.start_at_login = false;  // the login item says it, not the file
  if (auto written =
          write_file_atomically(config.value(), kSettingsFileName, settings_json(stored));
      !written) {
    if (autostart) {
      (void)platform::set_start_at_login(*autostart, before.start_at_login, places_.program_path);
    }
    return Failure{written.error()};
  }
  return after;
}

SettingsPlaces session_settings_places() {
  SettingsPlaces places;
  places.config_folder = platform::config_folder();
  places.autostart_folder = platform::login_item_folder();
  places.program_path = platform::own_program_path();
  return places;
}

}  // namespace orvane
