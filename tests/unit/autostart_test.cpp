// The login item as a desktop reads it: GLib loads the written entry (TryExec and the program in
// Exec must be found), and its own parser turns Exec back into the program's path.

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/login_item.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// The arguments a desktop starts from `exec` (an Exec value as the key file gives it): field
// codes expanded as GLib does when it launches ("%%" is '%'; an entry without files or links
// drops the others), then split by GLib's shell parser. Empty when GLib cannot parse it.
std::vector<std::string> launched_arguments(const std::string& exec) {
  std::string expanded;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size()) {
      if (exec[++i] == '%') expanded += '%';
      continue;
    }
    expanded += exec[i];
  }
  int count = 0;
  char** argv = nullptr;
  if (!g_shell_parse_argv(expanded.c_str(), &count, &argv, nullptr)) return {};
  std::vector<std::string> arguments(argv, argv + count);
  g_strfreev(argv);
  return arguments;
}

// A file that may be started, at `path` (its folders made as needed).
void make_program(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(Autostart, ADesktopStartsTheProgramFromAFolderWithAnyPrintableName) {
  ScratchFolder scratch;
  const std::string folders[] = {
      "plain", "My Apps", "say \"hi\"", "cost $HOME", "run `id`",   "back\\slash", "two\\\\slash",
      "it's",  "100%",    "%s and %%",  " leading",   "émigré ünï", "a;b&c|d<e>",  "(x)*?#~=[y]",
  };
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string program = scratch.path() + "/" + folder + "/orvane";
    make_program(program);
    auto entry = platform::login_item_entry(program);
    ASSERT_TRUE(entry) << entry.error();
    const std::string file = scratch.path() + "/orvane.desktop";
    std::ofstream(file, std::ios::trunc) << entry.value();

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    ASSERT_NE(info, nullptr) << "GLib refused the entry:\n" << entry.value();
    // A path with '%' is started through env, which GLib accepts (see
    // platform/linux/login_item.cpp).
    const std::vector<std::string> expected =
        folder.find('%') == std::string::npos ? std::vector<std::string>{program}
                                              : std::vector<std::string>{"/usr/bin/env", program};
    EXPECT_EQ(launched_arguments(g_app_info_get_commandline(G_APP_INFO(info))), expected)
        << entry.value();
    g_object_unref(info);
  }
}

TEST(Autostart, APathThatEnvWouldMisreadIsRefused) {
  EXPECT_EQ(platform::login_item_entry("/opt/a=1%/orvane").error(),
            "Orvane cannot start at login from a folder whose name holds both \"%\" and \"=\".");
  EXPECT_EQ(platform::login_item_entry("/opt/a\tb/orvane").error(),
            "Orvane cannot start at login from a folder whose name holds a line break or another "
            "control character.");
}

TEST(Autostart, AnEntryLeftByARemovedProgramIsIgnored) {
  ScratchFolder scratch;
  const std::string program = scratch.path() + "/gone/orvane";
  make_program(program);
  const std::string file = scratch.path() + "/orvane.desktop";
  std::ofstream(file) << platform::login_item_entry(program).value();
  std::filesystem::remove(program);
  // Exec points at the program too, so this would fail without TryExec as well; the entry's
  // TryExec is what desktops that only look there (session managers) check.
  EXPECT_EQ(g_desktop_app_info_new_from_filename(file.c_str()), nullptr);
  GKeyFile* keys = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* try_exec = g_key_file_get_string(keys, "Desktop Entry", "TryExec", nullptr);
  ASSERT_NE(try_exec, nullptr);
  EXPECT_EQ(std::string(try_exec), program);
  g_free(try_exec);
  g_key_file_free(keys);
}

TEST(Autostart, TheInstalledProgramGetsTheInstalledTemplateWordForWord) {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/packaging/linux/orvane-autostart.desktop.in");
  std::string template_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at; (at = template_text.find("@ORVANE_EXEC@")) != std::string::npos;) {
    template_text.replace(at, 13, "/usr/bin/orvane");
  }
  EXPECT_EQ(platform::login_item_entry("/usr/bin/orvane").value(), template_text);
}

}  // namespace
}  // namespace orvane
