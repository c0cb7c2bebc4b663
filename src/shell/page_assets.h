#pragma once

// Serving the embedded page: which file an address of the app's own scheme names, and its type.

#include <optional>
#include <span>
#include <string_view>

#include "shell/embedded_files.h"

namespace orvane {

// The app's own scheme and the start address of its page.
inline constexpr std::string_view kPageScheme = "orvane";
inline constexpr std::string_view kPageStartAddress = "orvane://app/index.html";

struct PageAsset {
  std::span<const unsigned char> bytes;
  std::string_view mime_type;
};

// The file that `path` (an address's path, "/" meaning index.html; query and fragment already
// removed) names among `files`. Nothing for unknown files and for paths that try to leave the
// page folder or are not plain.
std::optional<PageAsset> find_page_asset(std::span<const EmbeddedFile> files,
                                         std::string_view path);

// The media type served for a file name, by its extension.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace orvane
