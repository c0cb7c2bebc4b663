// Draws Orvane's icon as a PNG of the given size, for the installed hicolor icons.
// Usage: orvane_render_icon SIZE OUTPUT.png

#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "shell/gtk/icon_drawing.h"

// Exits 2 on a bad command line, 1 when the PNG cannot be written and 0 once it is written.
int main(int argc, char** argv) {
  int size = 0;
  // argv[1] is read only when argc is 3; otherwise the text is empty, parsing fails and the check
  // below rejects it before argv[2] is used.
  const std::string_view text = argc == 3 ? argv[1] : "";
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
  if (argc != 3 || parsed.ec != std::errc{} || size < 8 || size > 1024) {
    std::fputs("usage: orvane_render_icon SIZE OUTPUT.png (SIZE from 8 to 1024)\n", stderr);
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cairo = cairo_create(surface);
  orvane::gtk::draw_start_icon(cairo, size);
  // The drawing context is released before the PNG is written, while the surface itself stays
  // alive until after the write.
  cairo_destroy(cairo);
  const cairo_status_t written = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "orvane_render_icon: could not write %s: %s\n", argv[2],
                 cairo_status_to_string(written));
    return 1;
  }
  return 0;
}
