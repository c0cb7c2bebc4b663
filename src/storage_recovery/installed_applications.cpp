/*
 * Collects installed application names from the platform, keeps each reduced by
 * normalize_app_name, and matches a reduced name by equality or substring in either direction.
 */
#include "storage_recovery/installed_applications.h"

#include "platform/places.h"
#include "storage_recovery/storage_rules.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {

std::vector<std::string> default_application_folders() {
  return platform::application_folders();
}

InstalledApplications::InstalledApplications(const std::vector<std::string>& folders) {
  for (const std::string& name : platform::installed_application_names(folders)) {
    // Names that fail the UTF-8 check are skipped before reduction.
    if (describe_invalid_utf8(name)) continue;
    std::string reduced = normalize_app_name(name);
    if (!reduced.empty()) reduced_.push_back(std::move(reduced));
  }
}

bool InstalledApplications::match(std::string_view reduced_name) const {
  if (reduced_name.empty()) return false;
  for (const std::string& reduced : reduced_) {
    // So "foo" matches an installed "foobar", and "foobarpro" matches it too.
    if (reduced == reduced_name || contains(reduced_name, reduced) ||
        contains(reduced, reduced_name)) {
      return true;
    }
  }
  return false;
}

bool application_appears_installed(std::string_view reduced_name,
                                   const std::vector<std::string>& folders) {
  // Builds a fresh InstalledApplications, reading the folders again on each call.
  return InstalledApplications(folders).match(reduced_name);
}

}  // namespace orvane
