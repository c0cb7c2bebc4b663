#include "cli/tools_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvane {

void default_tools_dir_to_compat_folder() {
  if (std::getenv("ORVANE_TOOLS_DIR") != nullptr) return;
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  // Beside the program in a build; in the private libexec folder once installed.
  for (const auto& compat :
       {program.parent_path() / "compat" / "bin",
        program.parent_path().parent_path() / "libexec" / "orvane" / "compat" / "bin"}) {
    if (std::filesystem::is_directory(compat, error)) {
      ::setenv("ORVANE_TOOLS_DIR", compat.c_str(), /*overwrite=*/0);
      return;
    }
  }
}

}  // namespace orvane
