/*
 * Lists installed applications from freedesktop desktop entry files. desktop_application_names
 * opens each folder and reads every ".desktop" file relative to the open folder descriptor through
 * read_entry. It parses each text with parse_desktop_entry and collects the file stem and Name of
 * every entry that is not hidden. Names found in several folders are not merged.
 */
#include "platform/desktop_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/key_file.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

constexpr std::string_view kSuffix = ".desktop";

// The whole text of a regular file of at most kDesktopEntryMaxBytes, opened relative to `folder`.
std::optional<std::string> read_entry(int folder, const char* name) {
  // O_NONBLOCK keeps a FIFO with this name from stalling the open. fstat then refuses anything
  // that is not a regular file.
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // The size is checked before reading and again while reading, because the file can grow after
  // fstat.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) <= kDesktopEntryMaxBytes) {
    text.emplace();
    char buffer[4096];
    while (true) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      // A read error discards any partial text. A count of 0 is the end of the file.
      if (count < 0) text.reset();
      if (count <= 0) break;
      text->append(buffer, static_cast<size_t>(count));
      if (text->size() > kDesktopEntryMaxBytes) {
        text.reset();
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

DesktopEntry parse_desktop_entry(std::string_view text) {
  DesktopEntry entry;
  bool in_group = false;
  bool have_name = false;
  // Only lines after a "[Desktop Entry]" header, up to the next header, count. The first Name is
  // kept. For Hidden the last value wins, and any value other than "true" clears it.
  for (const std::string_view line : key_file_lines(text)) {
    if (line.starts_with('[')) {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group) continue;
    const auto pair = split_key_value(line);
    if (!pair) continue;
    if (pair->key == "Name" && !have_name) {
      entry.name = std::string(pair->value);
      have_name = true;
    } else if (pair->key == "Hidden") {
      entry.hidden = pair->value == "true";
    }
  }
  return entry;
}

std::vector<std::string> desktop_application_names(
    const std::vector<std::string>& applications_folders) {
  std::vector<std::string> names;
  for (const std::string& folder : applications_folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      continue;
    }
    size_t seen = 0;
    while (const dirent* item = ::readdir(dir)) {
      const std::string_view name(item->d_name);
      // Skips non-entries and a file named just ".desktop".
      if (!name.ends_with(kSuffix) || name.size() == kSuffix.size()) continue;
      // Every candidate counts toward the limit, unreadable ones included. Reaching the limit
      // abandons the rest of that folder.
      if (++seen > kDesktopEntriesPerFolder) break;
      const auto text = read_entry(fd, item->d_name);
      if (!text) continue;
      const DesktopEntry entry = parse_desktop_entry(*text);
      if (entry.hidden) continue;
      // The stem is added before the Name, so each entry contributes one or two names.
      names.emplace_back(name.substr(0, name.size() - kSuffix.size()));
      if (!entry.name.empty()) names.push_back(entry.name);
    }
    ::closedir(dir);
  }
  return names;
}

}  // namespace orvane::platform
