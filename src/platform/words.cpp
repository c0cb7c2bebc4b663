/*
 * Supplies the words each layout uses for the machine, its system, its file manager and its
 * settings. On the linux layout, words() finds the file manager's name on first use through
 * find_file_manager_name. That function asks xdg-mime for the default folder handler and reads the
 * Name of its desktop entry from the data folders. The result is cached under a mutex, which
 * set_file_manager_name can fill beforehand. machine_words never starts that lookup.
 */
#include "platform/words.h"

#include <fstream>
#include <mutex>
#include <vector>

#include "platform/desktop_entries.h"
#include "platform/process.h"
#include "platform/xdg_base_dirs.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane::platform {
namespace {

// Desktop entries are a few kilobytes; a bigger file is not read past this.
constexpr size_t kEntryReadLimit = kDesktopEntryMaxBytes;

// Guards file_manager_name, which words() fills on first use and set_file_manager_name replaces.
std::mutex file_manager_mutex;
std::optional<std::string> file_manager_name;

// Usable only when non-empty, within `limit`, valid UTF-8, and left unchanged by terminal_safe.
bool usable_text(std::string_view text, size_t limit) {
  return !text.empty() && text.size() <= limit && !describe_invalid_utf8(text) &&
         terminal_safe(text) == text;
}

std::optional<std::string> read_bounded(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // At most kEntryReadLimit bytes are read; gcount shrinks the buffer to what was read, so an
  // empty file gives empty text, not nothing.
  std::string text(kEntryReadLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// Folders that hold applications/, most important first.
std::vector<std::string> data_folders() {
  std::vector<std::string> folders;
  // The data home comes before the XDG_DATA_DIRS folders, keeping their order.
  if (auto home_data = xdg_data_home()) folders.push_back(*home_data);
  for (std::string& folder : xdg_data_dirs()) folders.push_back(std::move(folder));
  return folders;
}

// The files a desktop entry id may be: "a-b-c.desktop" is applications/a-b-c.desktop, or with
// one of its dashes standing for a subfolder.
std::vector<std::string> entry_paths(std::string_view id) {
  // "a-b-c.desktop" gives "a-b-c.desktop", "a/b-c.desktop" and "a-b/c.desktop"; each variant
  // replaces exactly one dash.
  std::vector<std::string> paths{std::string(id)};
  for (size_t dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
    std::string nested(id);
    nested[dash] = '/';
    paths.push_back(std::move(nested));
  }
  return paths;
}

}  // namespace

std::string capitalized(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Words words_for(Layout layout, std::string_view file_manager) {
  if (layout == Layout::kMacos) return {"Mac", "macOS", "Finder", "System Settings"};
  return {"computer", "the system", std::string(file_manager), "Settings"};
}

std::optional<std::string> desktop_entry_name(std::string_view entry) {
  // Trimmed first, so a Name of only spaces becomes empty and is refused.
  const std::string name(trim(parse_desktop_entry(entry).name));
  if (!usable_text(name, kFileManagerNameLimit)) return std::nullopt;
  return name;
}

std::string find_file_manager_name() {
  auto query = run_process("xdg-mime", {"query", "default", "inode/directory"});
  // Failing to start xdg-mime, or a non-zero exit, gives the generic words.
  if (!query || !query->succeeded) return std::string(kUnknownFileManager);
  const std::string_view id = trim(query->standard_output);
  // Refusing '/', a leading '.' and NUL keeps the looked-up path inside each applications folder.
  if (!id.ends_with(".desktop") || id.size() > 255 || id.find('/') != std::string_view::npos ||
      id.find('\0') != std::string_view::npos || id.starts_with('.')) {
    return std::string(kUnknownFileManager);
  }
  for (const std::string& folder : data_folders()) {
    for (const std::string& relative : entry_paths(id)) {
      auto text = read_bounded(folder + "/applications/" + relative);
      if (!text) continue;
      // The first file that opens decides: when its Name is unusable, the search stops with the
      // generic words instead of trying later files.
      if (auto name = desktop_entry_name(*text)) return *name;
      return std::string(kUnknownFileManager);
    }
  }
  return std::string(kUnknownFileManager);
}

Words words() {
  const Layout current = layout();
  // The macOS words need no file manager name, so no lookup runs.
  if (current == Layout::kMacos) return words_for(current, "");
  std::lock_guard lock(file_manager_mutex);
  // The lookup runs while the lock is held, so callers arriving at once wait and xdg-mime runs
  // only once.
  if (!file_manager_name) file_manager_name = find_file_manager_name();
  return words_for(current, *file_manager_name);
}

MachineWords machine_words() {
  // An empty file manager name is enough, since only the computer and system words are kept.
  Words all = words_for(layout(), "");
  return {std::move(all.computer), std::move(all.system)};
}

void set_file_manager_name(std::string name) {
  std::lock_guard lock(file_manager_mutex);
  file_manager_name = std::move(name);
}

}  // namespace orvane::platform
