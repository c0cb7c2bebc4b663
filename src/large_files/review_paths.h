#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "util/result.h"

namespace orvane {

inline constexpr const char* kHomeUnavailable = "Home folder unavailable";

// The user's home folder (the platform's one rule); not found: kHomeUnavailable.
Result<std::string> home();

// True when some component of `path` (lower-cased) ends with ".app", ".framework", ".bundle" or
// ".xpc", or is ".git", "secrets", "sessions" or "keychains".
bool protected_component(std::string_view path);

// True when `path` resolves to a canonical path with the same components: no symbolic link and
// no "." or ".." step anywhere in it. False when it cannot be resolved.
bool is_canonical_path(const std::string& path);

// "{device}:{inode}:{size}:{mtime seconds}:{mtime nanoseconds}", all decimal.
std::string fingerprint(const struct stat& info);

}  // namespace orvane
