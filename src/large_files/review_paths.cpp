/*
 * Path helpers for the file review: the home folder, a test for protected path parts, a canonical
 * check through `realpath`, and the stat fingerprint compared before a move.
 */
#include "large_files/review_paths.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/system_calls.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {

Result<std::string> home() {
  auto folder = platform::home_folder();
  if (!folder) return Failure{kHomeUnavailable};
  return std::move(*folder);
}

bool protected_component(std::string_view path) {
  for (std::string_view part : split_nonempty(path, '/')) {
    // Parts are compared in lowercase, so "Mail.APP" matches ".app".
    const std::string name = to_lower_ascii(decode_utf8_lossy(part));
    if (name.ends_with(".app") || name.ends_with(".framework") || name.ends_with(".bundle") ||
        name.ends_with(".xpc") || name == ".git" || name == "secrets" || name == "sessions" ||
        name == "keychains") {
      return true;
    }
  }
  return false;
}

bool is_canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  // A path that cannot be resolved, such as a missing file, is never canonical.
  if (!resolved) return false;
  // A "." step stays a part here, so a path that takes one is not canonical.
  return split_nonempty(resolved.get(), '/') == split_nonempty(path, '/');
}

std::string fingerprint(const struct stat& info) {
  // A change to the device, inode, size or modification time, down to the nanosecond, changes the
  // string.
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_size) + ":" +
         std::to_string(platform::modification_time(info).tv_sec) + ":" +
         std::to_string(platform::modification_time(info).tv_nsec);
}

}  // namespace orvane
