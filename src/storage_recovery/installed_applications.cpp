#include "storage_recovery/installed_applications.h"

#include "storage_recovery/file_system.h"
#include "storage_recovery/storage_rules.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {

std::vector<std::string> default_application_folders() {
  return {"/Applications", "/System/Applications"};
}

bool application_appears_installed(std::string_view reduced_name,
                                   const std::vector<std::string>& folders) {
  if (reduced_name.empty()) return false;
  for (const auto& folder : folders) {
    bool found = false;
    auto listed = for_each_entry(folder, [&](std::string_view name, const struct stat&) {
      if (found || extension_of(name) != std::string_view("app")) return;
      const std::string_view stem = stem_of(name);
      if (describe_invalid_utf8(stem)) return;
      const std::string reduced = normalize_app_name(stem);
      if (reduced.empty()) return;
      found = reduced == reduced_name || contains(reduced_name, reduced) ||
              contains(reduced, reduced_name);
    });
    (void)listed;  // a place that cannot be listed is passed over
    if (found) return true;
  }
  return false;
}

}  // namespace orvane
