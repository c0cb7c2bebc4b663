/*
 * Finds one of the user's named folders from user-dirs.dirs in the configuration folder.
 * user_folder reads the file (regular files only, size-bounded), and user_folder_from parses it
 * with parse_line. It resolves the chosen variable against the normalized home folder, falling
 * back to the English name. user_folder then refuses a folder reached through a symbolic link
 * below home. Each rejection yields nothing rather than a default, so callers get only a
 * normalized path strictly inside home.
 */
#include "platform/user_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/xdg_base_dirs.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

// The variable the file sets for a folder, and the English name used below home when the file does
// not set it.
struct FolderNames {
  const char* variable;
  const char* english;
};

FolderNames names_of(UserFolder which) {
  switch (which) {
    case UserFolder::kDownload:
      return {"XDG_DOWNLOAD_DIR", "Downloads"};
    case UserFolder::kDesktop:
      return {"XDG_DESKTOP_DIR", "Desktop"};
    case UserFolder::kDocuments:
      return {"XDG_DOCUMENTS_DIR", "Documents"};
    case UserFolder::kVideos:
      return {"XDG_VIDEOS_DIR", "Videos"};
    case UserFolder::kMusic:
      return {"XDG_MUSIC_DIR", "Music"};
    case UserFolder::kPictures:
      return {"XDG_PICTURES_DIR", "Pictures"};
  }
  // Reached only with a value outside the enumerators; it falls back to the download folder.
  return {"XDG_DOWNLOAD_DIR", "Downloads"};
}

// A lower-case letter ends the name early, and the line then fails the XDG_…_DIR test.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t skip_blanks(std::string_view line, size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}

// One line "XDG_NAME_DIR = "value"", or nothing.
std::optional<std::pair<std::string, UserDirValue>> parse_line(std::string_view line) {
  // A NUL byte anywhere rejects the line.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  size_t at = skip_blanks(line, 0);
  const size_t name_start = at;
  while (at < line.size() && is_name_char(line[at])) ++at;
  const std::string_view name = line.substr(name_start, at - name_start);
  // Over 8 bytes means at least one character between "XDG_" and "_DIR": "XDG__DIR" (8 bytes) and
  // "XDG_DIR" are refused.
  if (!name.starts_with("XDG_") || !name.ends_with("_DIR") || name.size() <= 8) return std::nullopt;
  at = skip_blanks(line, at);
  if (at >= line.size() || line[at] != '=') return std::nullopt;
  at = skip_blanks(line, at + 1);
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  ++at;
  UserDirValue value;
  constexpr std::string_view kHome = "$HOME";
  // "$HOME" and one slash after it are dropped: "$HOME/Downloads" keeps "Downloads", and a bare
  // "$HOME" keeps an empty path.
  if (line.substr(at).starts_with(kHome)) {
    at += kHome.size();
    value.below_home = true;
    if (at < line.size() && line[at] == '/') {
      ++at;
    } else if (at >= line.size() || line[at] != '"') {
      return std::nullopt;  // "$HOMEWORK" names no folder
    }
  } else if (at >= line.size() || line[at] != '/') {
    return std::nullopt;
  }
  bool closed = false;
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      closed = true;
      break;
    }
    // A backslash takes the next character literally, so \" adds a quote without closing the
    // value; a trailing backslash leaves it unclosed.
    if (c == '\\') {
      if (++at >= line.size()) break;
      c = line[at];
    }
    value.path += c;
  }
  // An unclosed value is refused; anything after the closing quote is ignored.
  if (!closed) return std::nullopt;
  return std::make_pair(std::string(name), std::move(value));
}

enum class FileState { kRead, kMissing, kUnreadable };

// Reads the whole file, links followed (a configuration file kept elsewhere is usual), bounded.
FileState read_file(const std::string& path, std::string& text) {
  // O_NONBLOCK keeps open from waiting on a FIFO; the S_ISREG test then refuses anything but a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kUnreadable;
  struct stat info {};
  FileState state = FileState::kRead;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) state = FileState::kUnreadable;
  char buffer[4096];
  while (state == FileState::kRead) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) state = FileState::kUnreadable;
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    // The check runs after each 4096-byte read, so at most one buffer past kUserDirsMaxBytes is
    // taken in.
    if (text.size() > kUserDirsMaxBytes) state = FileState::kUnreadable;
  }
  ::close(fd);
  return state;
}

// No folder from `home` down to `path` (which lies below it) is a symbolic link; folders that do
// not exist end the test, since nothing below them can be reached either.
bool reached_without_links(const std::string& home, const std::string& path) {
  std::string folder = home;
  // `path` must start with `home`; for home "/home/u" and path "/home/u/a/b", "/home/u/a" and then
  // "/home/u/a/b" are tested.
  const auto below = split_nonempty(std::string_view(path).substr(home.size()), '/');
  for (std::string_view part : below) {
    // A home of "/" already ends in a slash, so no double slash is made.
    if (!folder.ends_with('/')) folder += '/';
    folder += part;
    struct stat info {};
    // lstat does not follow links; a part that cannot be read ends the test as passed.
    if (::lstat(folder.c_str(), &info) != 0) return true;
    if (S_ISLNK(info.st_mode)) return false;
  }
  return true;
}

}  // namespace

std::map<std::string, UserDirValue> parse_user_dirs(std::string_view text) {
  std::map<std::string, UserDirValue> values;
  size_t start = 0;
  // `<=` makes the text after the last newline a line too: "a\nb" gives "a" and "b".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Lines ending in CRLF are read like LF lines.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Assignment by key lets a later line for the same variable replace an earlier one.
    if (auto parsed = parse_line(line)) values[parsed->first] = std::move(parsed->second);
    start = end + 1;
  }
  return values;
}

std::optional<std::string> user_folder_from(UserFolder which, const std::string& home,
                                            const std::optional<std::string>& file_text) {
  const auto normal_home = normal_absolute_path(home);
  if (!normal_home) return std::nullopt;
  const FolderNames names = names_of(which);
  std::string folder = *normal_home + "/" + names.english;
  if (file_text) {
    const auto values = parse_user_dirs(*file_text);
    if (const auto found = values.find(names.variable); found != values.end()) {
      const UserDirValue& value = found->second;
      // Home "/home/u" with "$HOME/Dl" gives "/home/u/Dl"; a bare "$HOME" gives "/home/u/", which
      // is refused below as home itself.
      folder = value.below_home ? *normal_home + "/" + value.path : value.path;
    }
  }
  const auto normal = normal_absolute_path(folder);
  // The result must normalize, differ from home and lie under it, so an absolute value elsewhere
  // on the disk gives nothing.
  if (!normal || *normal == *normal_home || !lies_under(*normal, *normal_home)) return std::nullopt;
  return normal;
}

std::optional<std::string> user_folder(UserFolder which) {
  const auto home = home_folder();
  const auto config = xdg_config_home();
  if (!home || !config) return std::nullopt;
  std::string text;
  std::optional<std::string> file_text;
  switch (read_file(*config + "/user-dirs.dirs", text)) {
    case FileState::kRead:
      file_text = std::move(text);
      break;
    case FileState::kMissing:
      break;
    case FileState::kUnreadable:
      // A file that exists but cannot be read gives nothing, rather than English defaults the file
      // may not name.
      return std::nullopt;
  }
  auto folder = user_folder_from(which, *home, file_text);
  if (!folder) return std::nullopt;
  // It normalized inside user_folder_from already, since that returned a folder.
  const auto normal_home = normal_absolute_path(*home);
  // The link test runs last, on the final normalized folder.
  if (!reached_without_links(*normal_home, *folder)) return std::nullopt;
  return folder;
}

}  // namespace orvane::platform
