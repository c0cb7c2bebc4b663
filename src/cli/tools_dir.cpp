#include "cli/tools_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/system_calls.h"

namespace orvane {

void default_tools_dir_to_compat_folder() {
  if (std::getenv("ORVANE_TOOLS_DIR") != nullptr) return;
  const auto executable = platform::executable_path();
  if (!executable) return;
  const std::filesystem::path program(*executable);
  std::error_code error;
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
