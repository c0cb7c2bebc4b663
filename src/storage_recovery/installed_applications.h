#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Where installed applications are looked for, top level only, in the process's layout.
std::vector<std::string> default_application_folders();

// The installed applications of `folders`, read once and kept reduced (normalize_app_name):
// application bundles in the macos layout, desktop entries (file name and Name) in the linux one.
// Names that are not UTF-8 or reduce to nothing are passed over, and so are folders and entries
// that cannot be read.
class InstalledApplications {
 public:
  explicit InstalledApplications(const std::vector<std::string>& folders);
  // Whether some reduced name equals, contains or is contained in `reduced_name` (a non-empty
  // normalize_app_name result).
  bool match(std::string_view reduced_name) const;

 private:
  std::vector<std::string> reduced_;
};

bool application_appears_installed(std::string_view reduced_name,
                                   const std::vector<std::string>& folders);

}  // namespace orvane
