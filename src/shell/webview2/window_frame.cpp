/*
 * Works out the frameless window's resize border and its double presses from arguments alone,
 * keeping no state. The device-pixel band from resize_band suits both view_bounds and frame_hit:
 * given the same band, the strip the view leaves free is the strip that yields resize codes.
 */
#include "shell/webview2/window_frame.hpp"

#include <cstdlib>

namespace quill::shell::webview2 {

int resize_band(UINT dpi, bool maximized) {
    if (maximized) return 0;
    // A DPI of 0 counts as 96; at 144 the band is 4 * 144 / 96 = 6 pixels.
    return MulDiv(kResizeBand, static_cast<int>(dpi == 0 ? 96 : dpi), 96);
}

RECT view_bounds(int width, int height, int band) {
    RECT bounds{band, band, width - band, height - band};
    // A window smaller than two bands (minimized) keeps an empty view rather than an inverted one.
    if (bounds.right < bounds.left) bounds.right = bounds.left;
    if (bounds.bottom < bounds.top) bounds.bottom = bounds.top;
    return bounds;
}

LRESULT frame_hit(const RECT& window, POINT point, int band) {
    if (point.x < window.left || point.x >= window.right || point.y < window.top || point.y >= window.bottom) {
        return HTNOWHERE;
    }
    if (band <= 0) return HTCLIENT;
    const bool left = point.x < window.left + band;
    const bool right = point.x >= window.right - band;
    const bool top = point.y < window.top + band;
    const bool bottom = point.y >= window.bottom - band;
    // Corners go before edges, because a corner point also lies in two edge strips and would
    // otherwise resize one side only.
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return HTCLIENT;
}

bool is_double_press(const std::optional<Press>& previous, const Press& current, UINT interval, SIZE slop) {
    if (!previous) return false;
    // Unsigned difference: right across the tick counter's wrap after 49.7 days.
    const DWORD elapsed = current.time - previous->time;
    // `slop` is the full size of a rectangle centred on the first press, so a width of 4 allows 2
    // pixels either way.
    return elapsed <= interval && std::abs(current.at.x - previous->at.x) <= slop.cx / 2 &&
           std::abs(current.at.y - previous->at.y) <= slop.cy / 2;
}

}  // namespace quill::shell::webview2
