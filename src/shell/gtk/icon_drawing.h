#pragma once

// Draws Orvane's icon with cairo at any size: the start icon (a dark disc, a green ring, a white
// heart) or the score on a disc in the health state's colour. Used by the tray and, at build
// time, for the installed icons.

#include <cairo.h>

#include <string_view>

#include "shell/status_icon_look.h"

namespace orvane::gtk {

// Onto `cairo`, in a square of `size` pixels at the origin.
void draw_start_icon(cairo_t* cairo, int size);
void draw_score_icon(cairo_t* cairo, int size, std::string_view score, const StatusIconLook& look);

}  // namespace orvane::gtk
