#pragma once

// The processes of one application of this user, named the way macOS names applications.

#include <string_view>
#include <vector>

#include "process_table.h"

namespace compat {

// Processes of `processes` that belong to the application `name`: their macOS path lies in its
// bundle.
std::vector<const OwnProcess*> application_processes(const std::vector<OwnProcess>& processes,
                                                     std::string_view name);

// Whether the process is one of the application's main programs (Contents/MacOS/...), not a
// helper inside the bundle's frameworks or a nested bundle.
bool is_main_program(const OwnProcess& process, std::string_view name);

// The application's processes that no other process of it started: the ones to ask to quit.
// Their children (renderers, content processes) end with them.
std::vector<const OwnProcess*> application_roots(const std::vector<OwnProcess>& processes,
                                                 std::string_view name);

// The same for a browser by the linux layout's name (OwnProcess::browser): its processes that no
// other process of it started.
std::vector<const OwnProcess*> browser_roots(const std::vector<OwnProcess>& processes,
                                             std::string_view name);

}  // namespace compat
