/*
 * String helpers for slash-separated paths. path_components and last_component return views into
 * the caller's text, so that text must outlive the result.
 */
#include "util/path_text.h"

#include "util/text.h"

namespace orvane {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string parent_path(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end == 0) return "";
  // Trailing slashes are skipped first, so "/a/b/" gives "/a" and "/a" gives "/".
  const size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components = split_nonempty(path, '/');
  // Only "." is dropped; ".." stays, and last_component refuses it.
  std::erase(components, ".");
  return components;
}

std::optional<std::string_view> last_component(std::string_view path) {
  auto components = path_components(path);
  if (components.empty() || components.back() == "..") return std::nullopt;
  return components.back();
}

}  // namespace orvane
