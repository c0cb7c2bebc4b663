#pragma once

// Files compiled into the program at build time: the page and the status-item image.

#include <span>
#include <string_view>

namespace orvane {

struct EmbeddedFile {
  std::string_view path;  // relative to the page folder, with '/' separators
  std::span<const unsigned char> bytes;
};

// Every file of the page folder; empty when the build had no page.
std::span<const EmbeddedFile> embedded_page_assets();

// The 32 x 32 RGBA PNG of the status item (also installed as the application icon).
std::span<const unsigned char> status_image_png();

}  // namespace orvane
