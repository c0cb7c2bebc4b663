#pragma once

namespace orvane {

// Points ORVANE_TOOLS_DIR at the stand-in tools built beside this program (or installed in its
// libexec folder), unless the caller set it. Call before any thread starts: it changes the
// environment.
void default_tools_dir_to_compat_folder();

}  // namespace orvane
