#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Where installed applications are looked for, top level only.
std::vector<std::string> default_application_folders();

// Whether an application bundle in `folders` has a reduced name equal to, containing, or
// contained in `reduced_name` (a non-empty normalize_app_name result). Folders and entries that
// cannot be read are passed over.
bool application_appears_installed(std::string_view reduced_name,
                                   const std::vector<std::string>& folders);

}  // namespace orvane
