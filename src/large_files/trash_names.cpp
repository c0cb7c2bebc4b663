#include "large_files/trash_names.h"

#include <unistd.h>

#include "util/utf8.h"

namespace orvane {
namespace {

constexpr size_t kFallbackNameLimit = 255;

// The extension of `name` with its dot (".iso"), or nothing: a leading dot starts a hidden name,
// not an extension.
std::string_view extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

}  // namespace

size_t folder_name_limit(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : kFallbackNameLimit;
}

std::string trash_name(std::string_view id, std::string_view name, size_t limit) {
  std::string fitted = "Orvane-";
  fitted += id;
  fitted += '-';
  if (fitted.size() + name.size() <= limit) return fitted + std::string(name);
  if (fitted.size() >= limit) {
    // No room for any of the name: the prefix alone, cut. Never met with real limits.
    fitted += name;
    fitted.resize(utf8_cut_length(fitted, limit));
    return fitted;
  }
  const size_t room = limit - fitted.size();
  std::string_view kept_end = extension(name);
  if (kept_end.size() > room / 2) kept_end = {};
  const std::string_view start = name.substr(0, name.size() - kept_end.size());
  fitted += start.substr(0, utf8_cut_length(start, room - kept_end.size()));
  fitted += kept_end;
  return fitted;
}

}  // namespace orvane
