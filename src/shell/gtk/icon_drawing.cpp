/*
 * Paints both forms of the tray icon onto a cairo context, scaled to a square of the given size.
 * Both start with a filled disc inset by 1/64 of the size. The start icon adds a ring and a heart
 * made of two Bézier curves, and the score icon centres bold text scaled to fit. Each drawing
 * function saves and restores the cairo state, so the caller's source and font settings are left
 * as they were.
 */
#include "shell/gtk/icon_drawing.h"

#include <algorithm>
#include <numbers>
#include <string>

namespace orvane::gtk {
namespace {

// Splits 0xRRGGBB into channels, e.g. 0x336699 gives 0x33, 0x66 and 0x99, each divided by 255.
void set_colour(cairo_t* cairo, uint32_t rgb) {
  cairo_set_source_rgb(cairo, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
}

void disc(cairo_t* cairo, double size, uint32_t rgb) {
  cairo_new_path(cairo);
  // The radius is size/2 - size/64, e.g. 11 - 0.34 for a 22-pixel icon.
  cairo_arc(cairo, size / 2, size / 2, size / 2 - size / 64, 0, 2 * std::numbers::pi);
  set_colour(cairo, rgb);
  cairo_fill(cairo);
}

}  // namespace

void draw_start_icon(cairo_t* cairo, int size) {
  const double s = size;
  cairo_save(cairo);
  disc(cairo, s, kIconDisc);
  cairo_new_path(cairo);
  cairo_arc(cairo, s / 2, s / 2, s * 0.40, 0, 2 * std::numbers::pi);
  // The line is at least one pixel wide: 0.075 of 22 is 1.65, but below about 13 pixels it would
  // fall under 1.
  cairo_set_line_width(cairo, std::max(1.0, s * 0.075));
  set_colour(cairo, kIconRing);
  cairo_stroke(cairo);
  // The heart: two lobes and a point, in a box of half the icon's size.
  const double w = s * 0.44;
  const double x = (s - w) / 2;
  const double y = s * 0.31;
  cairo_new_path(cairo);
  // Starts at the bottom point, curves up the left lobe to the notch at the top centre, then down
  // the right lobe back to the point.
  cairo_move_to(cairo, s / 2, y + w * 0.86);
  cairo_curve_to(cairo, x - w * 0.05, y + w * 0.45, x + w * 0.05, y - w * 0.05, s / 2,
                 y + w * 0.20);
  cairo_curve_to(cairo, x + w * 0.95, y - w * 0.05, x + w * 1.05, y + w * 0.45, s / 2,
                 y + w * 0.86);
  cairo_close_path(cairo);
  set_colour(cairo, kIconHeart);
  cairo_fill(cairo);
  cairo_restore(cairo);
}

void draw_score_icon(cairo_t* cairo, int size, std::string_view score, const StatusIconLook& look) {
  const double s = size;
  cairo_save(cairo);
  disc(cairo, s, look.disc);
  const std::string text(score);
  cairo_select_font_face(cairo, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // Three digits fill most of the disc's width, so a 22-pixel icon still reads at a glance.
  cairo_set_font_size(cairo, s);
  cairo_text_extents_t extents{};
  cairo_text_extents(cairo, text.c_str(), &extents);
  // Empty or blank text measures zero, so nothing is drawn and no division by zero occurs.
  if (extents.width > 0 && extents.height > 0) {
    // Takes the tighter of 82% of the width and 52% of the height, e.g. extents of 30 by 16 at
    // size 22 give min(0.60, 0.72) = 0.60, so a font size of 13.2.
    const double scale = std::min(s * 0.82 / extents.width, s * 0.52 / extents.height);
    cairo_set_font_size(cairo, s * scale);
    cairo_text_extents(cairo, text.c_str(), &extents);
    // Subtracting the bearings centres the ink box itself rather than the text origin.
    cairo_move_to(cairo, (s - extents.width) / 2 - extents.x_bearing,
                  (s - extents.height) / 2 - extents.y_bearing);
    set_colour(cairo, look.text);
    cairo_show_text(cairo, text.c_str());
  }
  cairo_restore(cairo);
}

}  // namespace orvane::gtk
