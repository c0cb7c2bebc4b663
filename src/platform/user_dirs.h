#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The user's named folders of the freedesktop convention, as the file user-dirs.dirs in the
// configuration folder records them (XDG_DOWNLOAD_DIR="$HOME/Downloads" and so on).
namespace orvane::platform {

enum class UserFolder { kDownload, kDesktop, kDocuments, kVideos, kMusic, kPictures };

// One value of the file: a path below the home folder ("$HOME/..."; empty for "$HOME" itself) or
// an absolute path, as written once its quotes and backslash escapes are taken off.
struct UserDirValue {
  bool below_home = false;
  std::string path;
  friend bool operator==(const UserDirValue&, const UserDirValue&) = default;
};

// The assignments of the file, keyed by variable name ("XDG_DOWNLOAD_DIR"); a later line replaces
// an earlier one. Lines of any other form (comments, values neither "$HOME/..." nor absolute, an
// unclosed quote, a NUL byte) are passed over. Linear in the size of the text, whatever it holds.
std::map<std::string, UserDirValue> parse_user_dirs(std::string_view text);

// The largest user-dirs.dirs read; a bigger one counts as unreadable.
inline constexpr size_t kUserDirsMaxBytes = 64 * 1024;

// The folder for `which`: the file's value, or the English name below the home folder ("Downloads",
// "Desktop", "Documents", "Videos", "Music", "Pictures") when the file or the line is missing.
// Nothing (the folder is skipped) when the home folder is unknown, when the file exists but cannot
// be read, when the folder is the home folder itself, lies outside it or takes a ".." step, or when
// any folder from the home folder down to it is a symbolic link. A folder that does not exist is
// returned as it is.
std::optional<std::string> user_folder(UserFolder which);

// The same, with the file's text given (nothing: the file is missing); for tests and the fuzzer.
std::optional<std::string> user_folder_from(UserFolder which, const std::string& home,
                                            const std::optional<std::string>& file_text);

}  // namespace orvane::platform
