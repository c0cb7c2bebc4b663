#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Installed applications as the freedesktop desktop entries name them
// (applications/NAME.desktop under the data folders).
namespace orvane::platform {

struct DesktopEntry {
  std::string name;     // the untranslated Name of the [Desktop Entry] group; empty when absent
  bool hidden = false;  // Hidden=true: the entry counts as removed
};

// Reads the [Desktop Entry] group of one entry's text. Linear in the size of the text.
DesktopEntry parse_desktop_entry(std::string_view text);

// The largest entry read, and the most entries read from one folder.
inline constexpr size_t kDesktopEntryMaxBytes = 64 * 1024;
inline constexpr size_t kDesktopEntriesPerFolder = 10'000;

// For every entry directly inside each `applications_folder` that is not hidden: its file name
// without ".desktop", then its Name when it has one. Folders and entries that cannot be read
// are passed over.
std::vector<std::string> desktop_application_names(
    const std::vector<std::string>& applications_folders);

}  // namespace orvane::platform
