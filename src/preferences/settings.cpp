/*
 * Turns outside JSON into Settings and back. apply_settings checks each known field of a change
 * object, collects one sentence per bad field, and returns a changed copy of base only when
 * nothing failed. settings_json writes the fields in a fixed key order. settings_from_file feeds a
 * stored file through apply_settings one key at a time, so every readable field survives a damaged
 * neighbour. The Flag table lets the four boolean settings share one check-and-assign loop through
 * member pointers.
 */
#include "preferences/settings.h"

#include <array>

#include "util/json_input.h"
#include "util/json_writer.h"
#include "util/utf8.h"

namespace orvane {
namespace {

constexpr std::array kSampleMinutes{0, 5, 15, 60};

// Binds a boolean setting's JSON key to its member and to the sentence given when the value is not
// a boolean.
struct Flag {
  std::string_view key;
  bool Settings::*field;
  std::string_view sentence;
};

constexpr std::array kFlags{
    Flag{"notifyCritical", &Settings::notify_critical,
         "Notifications about a critical state must be on or off."},
    Flag{"notifyLowSpace", &Settings::notify_low_space,
         "Notifications about low free space must be on or off."},
    Flag{"notifyFocus", &Settings::notify_focus,
         "Notifications about little focus time left must be on or off."},
    Flag{"startAtLogin", &Settings::start_at_login, "Start at login must be on or off."},
};

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts
// as one. The count is meaningful only for valid UTF-8, which greeting_name_fault checks first.
size_t code_points(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Why `value` cannot be the greeting name; nothing when it can.
std::optional<std::string> greeting_name_fault(const nlohmann::json& value) {
  if (!value.is_string()) return "The greeting name must be text.";
  const auto& name = value.get_ref<const std::string&>();
  if (describe_invalid_utf8(name)) return "The greeting name must be valid text.";
  // Checking single bytes is enough: in valid UTF-8 every byte of a multi-byte character is 0x80
  // or above, so only ASCII controls and DEL match.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f)
      return "The greeting name cannot hold line breaks or control characters.";
  }
  if (code_points(name) > kMaxGreetingNameCharacters) {
    return "The greeting name can be at most " + std::to_string(kMaxGreetingNameCharacters) +
           " characters long.";
  }
  return std::nullopt;
}

bool is_sample_minutes(const nlohmann::json& value) {
  if (!value.is_number_integer()) return false;
  const auto minutes = value.get<int64_t>();
  for (int allowed : kSampleMinutes) {
    if (minutes == allowed) return true;
  }
  return false;
}

bool is_known_key(std::string_view key) {
  if (key == "greetingName" || key == "sampleMinutes") return true;
  for (const Flag& flag : kFlags) {
    if (flag.key == key) return true;
  }
  return false;
}

// A key from outside, short and printable, for a sentence.
std::string shown_key(const std::string& key) {
  // Cuts at 40 bytes before decoding, so a character split by the cut is decoded lossily rather
  // than rejected.
  std::string shown = terminal_safe(decode_utf8_lossy(key.substr(0, 40)));
  if (key.size() > 40) shown += "…";
  return shown;
}

}  // namespace

std::string settings_json(const Settings& settings) {
  JsonWriter json;
  json.begin_object().key("greetingName").value(settings.greeting_name);
  json.key("notifyCritical").value(settings.notify_critical);
  json.key("notifyLowSpace").value(settings.notify_low_space);
  json.key("notifyFocus").value(settings.notify_focus);
  json.key("sampleMinutes").value(int32_t{settings.sample_minutes});
  json.key("startAtLogin").value(settings.start_at_login);
  json.end_object();
  return json.take();
}

Result<Settings> apply_settings(Settings base, const nlohmann::json& changes) {
  if (!changes.is_object()) return Failure{"The settings must be a JSON object."};
  std::string faults;
  // Joins sentences with single spaces so the failure reads as one paragraph.
  auto add = [&faults](const std::string& sentence) {
    if (!faults.empty()) faults += " ";
    faults += sentence;
  };
  // Unknown keys are reported, but they do not stop the known keys from being checked, so one
  // reply lists every fault.
  for (const auto& [key, value] : changes.items()) {
    if (!is_known_key(key)) add("Orvane has no setting named \"" + shown_key(key) + "\".");
  }
  if (auto found = changes.find("greetingName"); found != changes.end()) {
    if (auto fault = greeting_name_fault(*found)) {
      add(*fault);
    } else {
      base.greeting_name = found->get<std::string>();
    }
  }
  for (const Flag& flag : kFlags) {
    auto found = changes.find(std::string(flag.key));
    if (found == changes.end()) continue;
    if (!found->is_boolean()) {
      add(std::string(flag.sentence));
    } else {
      // Writes through the member pointer: for "notifyFocus" this sets base.notify_focus.
      base.*flag.field = found->get<bool>();
    }
  }
  if (auto found = changes.find("sampleMinutes"); found != changes.end()) {
    if (!is_sample_minutes(*found)) {
      add("The background check must be off (0) or every 5, 15 or 60 minutes.");
    } else {
      // is_sample_minutes has already limited the value to 0, 5, 15 or 60, so get<int> cannot
      // overflow.
      base.sample_minutes = found->get<int>();
    }
  }
  // Any fault also discards the fields that were accepted, so base comes back only when the whole
  // change is valid.
  if (!faults.empty()) return Failure{faults};
  return base;
}

Settings settings_from_file(std::string_view text) {
  Settings settings;
  ParsedJson parsed = parse_bounded_json(text);
  // A file that fails to parse, or is not an object, gives the defaults.
  if (parsed.fault != JsonFault::kNone || !parsed.value.is_object()) return settings;
  // Field by field, so one bad value costs only itself.
  for (const auto& [key, value] : parsed.value.items()) {
    nlohmann::json one = nlohmann::json::object();
    one[key] = value;
    // A rejected field leaves settings untouched. An unknown key is rejected on its own and
    // changes nothing.
    if (auto applied = apply_settings(settings, one)) settings = applied.value();
  }
  // Whatever the file says is dropped here; the store reads this flag from the login item instead.
  settings.start_at_login = false;
  return settings;
}

}  // namespace orvane
