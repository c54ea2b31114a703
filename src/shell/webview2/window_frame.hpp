#pragma once
// The frameless window's own geometry, decided without a window: the band around the web view by
// which the window is resized, what a point in it means, and when two presses on the page's title
// bar are one double click.

#include <windows.h>

#include <optional>

namespace quill::shell::webview2 {

// The resize band's width in logical pixels; scaled by the window's DPI.
inline constexpr int kResizeBand = 4;

// The band in device pixels at `dpi`; none while maximized (the window fills its work area).
int resize_band(UINT dpi, bool maximized);

// The web view's bounds in a client area of `width` × `height`: inset by `band` on every side.
RECT view_bounds(int width, int height, int band);

// What a screen point means for a window at `window` (screen coordinates) with a resize band of
// `band`: an edge or corner code (HTLEFT, HTTOPRIGHT, ...) inside the band, HTCLIENT elsewhere,
// HTNOWHERE outside the window.
LRESULT frame_hit(const RECT& window, POINT point, int band);

// One press on the page's drag region.
struct Press {
    DWORD time;  // milliseconds, GetTickCount's clock
    POINT at;    // screen coordinates
};

// Whether `current` ends a double click begun by `previous`: within `interval` milliseconds and
// no farther than `slop` from it on either axis (the system's double-click time and rectangle).
bool is_double_press(const std::optional<Press>& previous, const Press& current, UINT interval, SIZE slop);

}  // namespace quill::shell::webview2
