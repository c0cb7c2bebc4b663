/*
 * Resolves a path on the page's own scheme to one of the embedded files and picks the media type
 * it is served with. find_page_asset normalises the path and refuses anything is_plain_path
 * rejects. It then looks for a file whose path matches exactly. mime_type_for goes by the file
 * name's extension.
 */
#include "shell/page_assets.h"

#include <array>
#include <utility>

namespace orvane {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only plain relative paths: no empty or dot segments, no backslashes, no escapes. The page's own
// links never need more, and anything else is someone probing.
bool is_plain_path(std::string_view path) {
  if (path.empty() || path.size() > 512) return false;
  size_t start = 0;
  // The <= lets a trailing slash produce one last empty segment, so "a/" splits into "a" and ""
  // and is refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // The bytes are compared as unsigned values, so UTF-8 bytes above 0x7f pass; only control
    // bytes, DEL, backslash and percent fail.
    if (byte < 0x20 || byte == 0x7f || c == '\\' || c == '%') return false;
  }
  return true;
}

}  // namespace

std::string_view mime_type_for(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (ends_with(file_name, extension)) return type;
  }
  // Unknown extensions, and names that have none, get the generic binary type.
  return "application/octet-stream";
}

std::optional<PageAsset> find_page_asset(std::span<const EmbeddedFile> files,
                                         std::string_view path) {
  // An empty path and "/" both serve index.html. Any other path must start with a slash, which is
  // dropped before the check, so "/css/a.css" is looked up as "css/a.css".
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  if (!is_plain_path(path)) return std::nullopt;
  for (const EmbeddedFile& file : files) {
    if (file.path == path) return PageAsset{file.bytes, mime_type_for(path)};
  }
  return std::nullopt;
}

}  // namespace orvane
