#include "storage_common/display_path.h"

#include "platform/platform.h"
#include "util/path_text.h"
#include "util/utf8.h"

namespace orvane {

std::string display_path(const std::string& path) {
  // Shown text: a name that is not UTF-8 is shown with U+FFFD, while the item keeps its bytes.
  const auto home = platform::home_folder();
  if (!home) return decode_utf8_lossy(path);
  const auto home_parts = path_components(*home);
  const auto parts = path_components(path);
  if (parts.size() < home_parts.size()) return decode_utf8_lossy(path);
  for (size_t i = 0; i < home_parts.size(); ++i) {
    if (parts[i] != home_parts[i]) return decode_utf8_lossy(path);
  }
  std::string shown = "~/";
  for (size_t i = home_parts.size(); i < parts.size(); ++i) {
    if (i > home_parts.size()) shown += '/';
    shown += parts[i];
  }
  return decode_utf8_lossy(shown);
}

}  // namespace orvane
