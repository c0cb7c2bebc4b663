/*
 * Checks how the user's named folders are found. parse_user_dirs turns user-dirs.dirs text into a
 * map from variable to value, user_folder_from resolves one folder from a home path and optional
 * file text, and user_folder does the same from the live HOME and XDG_CONFIG_HOME with real files
 * on disk. The XDG base-directory getters and lies_under, which decide which environment paths are
 * accepted, are checked at the end. The fixture points HOME at a scratch folder, so the file is
 * looked for under its .config.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user_dirs.h"
#include "platform/xdg_base_dirs.h"
#include "test_support.h"

namespace orvane::platform {
namespace {

using orvane::testing::ScopedEnv;
using orvane::testing::ScratchFolder;

// A value must be double-quoted and begin either with $HOME, followed by nothing or a slash, or
// with '/'. The home form is stored with the flag true and the text after "$HOME/"; the absolute
// form is stored with false and the whole path. Inside the quotes a backslash keeps the next
// character literally, so before 'u' it is simply dropped. Leading spaces, spaces around '=', CR
// before LF and '#' lines are accepted. A relative value, $HOMEWORK and an unclosed quote each
// drop their line.
TEST(UserDirsParse, ReadsValuesAsTheFileWritesThem) {
  const auto values = parse_user_dirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\r\n"
      "  XDG_DOWNLOAD_DIR = \"$HOME/T\\u00e9l\\\"charg\\\\s\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
      "XDG_MUSIC_DIR=\"$HOME\"\n"
      "XDG_VIDEOS_DIR=\"relative/Videos\"\n"
      "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/unclosed\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
  EXPECT_EQ(values.at("XDG_DESKTOP_DIR"), (UserDirValue{true, "Desk"}));  // the later line wins
  EXPECT_EQ(values.at("XDG_DOWNLOAD_DIR"), (UserDirValue{true, "Tu00e9l\"charg\\s"}));
  EXPECT_EQ(values.at("XDG_DOCUMENTS_DIR"), (UserDirValue{false, "/srv/docs"}));
  EXPECT_EQ(values.at("XDG_MUSIC_DIR"), (UserDirValue{true, ""}));
  for (const char* skipped : {"XDG_VIDEOS_DIR", "XDG_PICTURES_DIR", "XDG_TEMPLATES_DIR"}) {
    EXPECT_FALSE(values.contains(skipped)) << skipped;
  }
}

// The embedded zero byte needs the std::string literal suffix, because a plain C string would end
// at it. Only the line holding the byte is dropped; the following line is still read.
TEST(UserDirsParse, NulByteInsideALineDropsTheLine) {
  using namespace std::string_literals;
  const std::string text = "XDG_DOWNLOAD_DIR=\"$HOME/a\0b\"\nXDG_DESKTOP_DIR=\"$HOME/D\"\n"s;
  const auto values = parse_user_dirs(text);
  EXPECT_FALSE(values.contains("XDG_DOWNLOAD_DIR"));
  EXPECT_EQ(values.at("XDG_DESKTOP_DIR"), (UserDirValue{true, "D"}));
}

struct FolderCase {
  const char* name;
  std::optional<std::string> file;      // nothing: no file
  std::optional<std::string> expected;  // below /home/u, or nothing
};

// Every row resolves the download folder for home /home/u. With no file, or no line for this
// folder, the English default name under home is used. A value is normalised by collapsing
// repeated slashes and '.' steps, so "/home/u//in/./box" becomes /home/u/in/box. It is accepted
// only when the result lies strictly below home. Home itself, paths outside it, and any value with
// a '..' step are refused, even one that would end inside home.
TEST(UserDirsResolve, TableOfCases) {
  const FolderCase cases[] = {
      {"no file: English name", std::nullopt, "/home/u/Downloads"},
      {"file without the line: English name", "XDG_DESKTOP_DIR=\"$HOME/D\"\n", "/home/u/Downloads"},
      {"translated name",
       "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
       "chargements\"\n",
       "/home/u/T\xC3\xA9l\xC3\xA9"
       "chargements"},
      {"absolute inside home", "XDG_DOWNLOAD_DIR=\"/home/u//in/./box\"\n", "/home/u/in/box"},
      {"the home folder itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
      {"the home folder by dot", "XDG_DOWNLOAD_DIR=\"$HOME/.\"\n", std::nullopt},
      {"outside home", "XDG_DOWNLOAD_DIR=\"/tmp\"\n", std::nullopt},
      {"a neighbour's home", "XDG_DOWNLOAD_DIR=\"/home/u2/Downloads\"\n", std::nullopt},
      {"dot-dot step out", "XDG_DOWNLOAD_DIR=\"$HOME/../v/Downloads\"\n", std::nullopt},
      {"dot-dot step that stays inside", "XDG_DOWNLOAD_DIR=\"$HOME/a/../b\"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_folder_from(UserFolder::kDownload, "/home/u", c.file), c.expected) << c.name;
  }
  // A trailing slash on home does not double the separator in the default path.
  EXPECT_EQ(user_folder_from(UserFolder::kDesktop, "/home/u/", std::nullopt), "/home/u/Desktop");
  EXPECT_EQ(user_folder_from(UserFolder::kDocuments, "/home/u", std::nullopt), "/home/u/Documents");
}

// Members are built in declaration order, so home_ exists before its path is put into HOME.
// XDG_CONFIG_HOME is given nullptr, so the configuration file is read from HOME/.config, as the
// first test shows.
class UserDirsHome : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return home_.path() + "/" + relative; }
  void write_config(const std::string& text) const {
    std::filesystem::create_directories(at(".config"));
    home_.write(".config/user-dirs.dirs", text);
  }
  ScratchFolder home_;
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", nullptr};
};

// The file's line is used for downloads. Desktop, which the file does not name, gets its default
// name even though no Desktop folder was created.
TEST_F(UserDirsHome, ReadsTheConfigurationFolderFile) {
  write_config("XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n");
  std::filesystem::create_directories(at("Dl"));
  EXPECT_EQ(user_folder(UserFolder::kDownload), at("Dl"));
  EXPECT_EQ(user_folder(UserFolder::kDesktop), at("Desktop"));
}

TEST_F(UserDirsHome, ConfigurationFolderFromTheEnvironment) {
  ScratchFolder config;
  config.write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  ScopedEnv env("XDG_CONFIG_HOME", config.path().c_str());
  EXPECT_EQ(user_folder(UserFolder::kDocuments), at("Papers"));
}

// A file that exists but cannot be read leaves every folder unresolved, including ones that would
// otherwise get default names. A missing file, by contrast, falls back to the defaults.
TEST_F(UserDirsHome, UnreadableFileSkipsEveryFolder) {
  if (::geteuid() == 0) {
    // root reads a file of mode 0 anyway; a folder in its place is unreadable as a file for all.
    std::filesystem::create_directories(at(".config/user-dirs.dirs"));
  } else {
    write_config("XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n");
    ::chmod(at(".config/user-dirs.dirs").c_str(), 0);
  }
  EXPECT_EQ(user_folder(UserFolder::kDownload), std::nullopt);
  EXPECT_EQ(user_folder(UserFolder::kDesktop), std::nullopt);
}

// A file one byte over kUserDirsMaxBytes is treated like an unreadable one, so even the defaults
// are withheld.
TEST_F(UserDirsHome, OversizedFileCountsAsUnreadable) {
  write_config(std::string(kUserDirsMaxBytes + 1, '#'));
  EXPECT_EQ(user_folder(UserFolder::kDownload), std::nullopt);
}

// A value whose path passes through a symbolic link, and a default folder that is itself a link,
// both resolve to nothing. So a link under home cannot make a folder resolve to a place outside
// it.
TEST_F(UserDirsHome, FolderReachedThroughALinkIsSkipped) {
  ScratchFolder outside;
  std::filesystem::create_directories(outside.path() + "/Dl");
  std::filesystem::create_directory_symlink(outside.path(), at("away"));
  std::filesystem::create_directory_symlink(outside.path() + "/Dl", at("Downloads"));
  write_config("XDG_DOCUMENTS_DIR=\"$HOME/away/Dl\"\n");
  EXPECT_EQ(user_folder(UserFolder::kDocuments), std::nullopt);  // a link on the way
  EXPECT_EQ(user_folder(UserFolder::kDownload), std::nullopt);   // the folder is a link
}

// A relative HOME yields no folder at all, not even a default.
TEST_F(UserDirsHome, RelativeHomeFindsNothing) {
  ScopedEnv relative("HOME", "relative/home");
  EXPECT_EQ(user_folder(UserFolder::kDownload), std::nullopt);
}

// Each variable is used only when it holds an absolute path; otherwise the home-based default
// applies. XDG_RUNTIME_DIR has no default. XDG_DATA_DIRS keeps only its absolute entries, dropping
// relative and empty ones, and falls back to the standard pair when it is empty.
TEST(XdgBaseDirs, AbsoluteVariablesOnlyElseBelowHome) {
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv data("XDG_DATA_HOME", "relative/share");
  ScopedEnv cache("XDG_CACHE_HOME", "/var/cache/u");
  ScopedEnv dirs("XDG_DATA_DIRS", "relative:/opt/share::/usr/share");
  EXPECT_EQ(xdg_data_home(), "/home/u/.local/share");
  EXPECT_EQ(xdg_cache_home(), "/var/cache/u");
  for (const auto& [runtime, expected] :
       std::vector<std::pair<const char*, std::optional<std::string>>>{
           {"/run/user/1000", "/run/user/1000"},
           {"run/user/1000", std::nullopt},
           {"", std::nullopt}}) {
    ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(xdg_runtime_dir(), expected) << runtime;
  }
  EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/opt/share", "/usr/share"}));
  ScopedEnv no_dirs("XDG_DATA_DIRS", "");
  EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

// Both sides are normalised before comparing, so doubled slashes, '.' steps and a trailing slash
// do not matter. A path counts as under itself. A sibling sharing a name prefix does not, and
// neither does a '..' step or a relative path.
TEST(XdgBaseDirs, LiesUnderComparesWholeComponents) {
  EXPECT_TRUE(lies_under("/home/u/.cache", "/home/u"));
  EXPECT_TRUE(lies_under("/home//u/./x", "/home/u/"));
  EXPECT_TRUE(lies_under("/home/u", "/home/u"));
  EXPECT_FALSE(lies_under("/home/u2/x", "/home/u"));
  EXPECT_FALSE(lies_under("/home/u/../v", "/home/u"));
  EXPECT_FALSE(lies_under("home/u/x", "/home/u"));
}

}  // namespace
}  // namespace orvane::platform
