#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/desktop.h"
#include "shell/status_menu.h"
#include "util/result.h"

namespace orvane {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kStatusItemId = "orvane";

struct WindowSize {
  int min_width, min_height, width, height;
};

// The Today size's minimum lets the window share a 1920-pixel screen with another window.
inline constexpr WindowSize kTodaySize{900, 600, 1180, 820};
inline constexpr WindowSize kQuickCheckinSize{360, 480, 440, 560};

// Decorations assumed until the window manager says what it draws: a title bar of a large theme
// at scale 1 and thin borders. Too much only makes the first show a little smaller than it might
// be.
inline constexpr FrameExtents kAssumedFrame{4, 4, 40, 4};

// `size` made to fit `area`: neither the minimum nor the size is larger than the area.
WindowSize fit_to_area(const WindowSize& size, const ScreenArea& area);

// The part of `area` left for the content of a window framed by `frame`.
ScreenArea content_area(const ScreenArea& area, const FrameExtents& frame);

// Sizes the window's content to `wanted`, cut down so that content and decorations fit the work
// area, and moves a shown window's frame back inside the area when it reaches past it. Runs at
// every show and whenever the window's size, its monitor or the monitors change.
void fit_window(AppWindow& window, const WindowSize& wanted);

// The same for a shown window whose frame no longer lies inside its work area (it grew, its monitor
// changed, the panels changed); a window inside it is left alone. Whether it acted.
bool keep_window_inside(AppWindow& window, const WindowSize& wanted);

// Where a window at (x, y) of `width` x `height` goes so that it lies inside `area`; it moves only
// as far as it must, and its top left corner stays inside the area.
ScreenArea keep_inside(const ScreenArea& window, const ScreenArea& area);

// Shows the window at the Today size (or the Quick check-in size), fitted to the screen's work
// area, and tells the page which view to draw. Best effort: a missing window does nothing; a
// failing step does not stop the others.
void show_today(Desktop& desktop);
void show_quick_checkin(Desktop& desktop);

// Where a frame of `width` x `height` goes beside a status item at `anchor`: centred on it, below
// it when the item is in the upper half of the work area, above it otherwise, and inside the area.
ScreenArea place_beside(const ScreenArea& anchor, int width, int height, const ScreenArea& area);

// The Quick check-in as above, placed beside the status item at `anchor`. Where the window system
// keeps positions to itself (Wayland) the move does nothing and the compositor places it.
void show_quick_checkin_beside(Desktop& desktop, const ScreenArea& anchor);

// What the user asked of the window: to close it (the title bar, Ctrl+W) or to end the app
// (Ctrl+Q).
enum class WindowRequest { kClose, kQuit };

// The window's keyboard shortcuts, each Ctrl with a letter.
struct WindowShortcut {
  char letter;
  WindowRequest request;
};
inline constexpr std::array<WindowShortcut, 2> kWindowShortcuts{{
    {'w', WindowRequest::kClose},
    {'q', WindowRequest::kQuit},
}};

// Closing hides the window while a status item is shown, so the app stays reachable from it and
// the page keeps its state; with no status item shown closing ends the app. Quitting always ends
// it, with status 0.
void handle_window_request(Desktop& desktop, AppExit& app, WindowRequest request,
                           bool status_item_shown);

// The status item's tooltip word for the health state the page sends.
std::string_view health_word(std::string_view health_state);

// Puts the score in the status item's title and the health word in its tooltip, and the day's
// lowest score after it when there is one. No status item means nothing to do.
Status update_tray_score(Desktop& desktop, uint8_t system_score, std::string_view health_state,
                         std::optional<uint8_t> lowest_today = std::nullopt);

}  // namespace orvane
