// The frameless window's geometry without a window: the resize band, what a point in it means,
// and when two presses on the page's title bar make a double click.

#include <gtest/gtest.h>

#include "shell/webview2/window_frame.hpp"

using namespace quill::shell::webview2;

TEST(WebView2Frame, TheBandScalesWithTheDpiAndGoesWhenMaximized) {
    // 96 DPI is the unscaled size, so the band keeps its base width; 144 is one and a half times
    // that.
    EXPECT_EQ(resize_band(96, false), kResizeBand);
    EXPECT_EQ(resize_band(144, false), kResizeBand * 3 / 2);
    EXPECT_EQ(resize_band(192, false), kResizeBand * 2);
    EXPECT_EQ(resize_band(0, false), kResizeBand);  // no DPI known: the system's default
    EXPECT_EQ(resize_band(144, true), 0);

    // The view is inset by the band on all four sides: right is 1500 - 4 = 1496 and bottom is 900
    // - 4 = 896.
    const RECT inset = view_bounds(1500, 900, 4);
    EXPECT_EQ(inset.left, 4);
    EXPECT_EQ(inset.top, 4);
    EXPECT_EQ(inset.right, 1496);
    EXPECT_EQ(inset.bottom, 896);
    // Plain subtraction would put right at 5 - 4 = 1, before left at 4. Only a rectangle that is
    // not inside out is required.
    const RECT tiny = view_bounds(5, 3, 4);  // a window narrower than two bands
    EXPECT_GE(tiny.right, tiny.left);
    EXPECT_GE(tiny.bottom, tiny.top);
}

TEST(WebView2Frame, PointsInTheBandResizeAndTheRestIsThePage) {
    // Right and bottom are exclusive: x = 1099 is the last column inside, x = 1100 is outside.
    const RECT window{100, 200, 1100, 1100};  // 1000 x 900
    struct Case {
        POINT point;
        int band;
        LRESULT hit;
    };
    // With a band of 4 the left edge covers x 100 to 103 and the right edge 1096 to 1099. Where
    // two edges overlap the corner wins, as at (103, 203).
    const Case cases[] = {
        {{100, 200}, 4, HTTOPLEFT},      {{103, 203}, 4, HTTOPLEFT},      {{1099, 200}, 4, HTTOPRIGHT},
        {{100, 1099}, 4, HTBOTTOMLEFT},  {{1099, 1099}, 4, HTBOTTOMRIGHT}, {{100, 600}, 4, HTLEFT},
        {{1096, 600}, 4, HTRIGHT},       {{500, 203}, 4, HTTOP},          {{500, 1096}, 4, HTBOTTOM},
        {{104, 600}, 4, HTCLIENT},       {{1095, 600}, 4, HTCLIENT},      {{500, 204}, 4, HTCLIENT},
        {{500, 600}, 4, HTCLIENT},       {{100, 200}, 0, HTCLIENT},       {{99, 600}, 4, HTNOWHERE},
        {{1100, 600}, 4, HTNOWHERE},     {{500, 1100}, 4, HTNOWHERE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y) + " band " + std::to_string(c.band));
        EXPECT_EQ(frame_hit(window, c.point, c.band), c.hit);
    }
}

TEST(WebView2Frame, TwoPressesCloseInTimeAndPlaceAreADoubleClick) {
    // The slop is the full size of the box around the first press, so half counts on each side: 2
    // pixels off matches, 3 does not.
    const SIZE slop{4, 4};
    const Press first{1000, {300, 20}};
    struct Case {
        const char* what;
        std::optional<Press> previous;
        Press current;
        bool double_press;
    };
    // The time limit is inclusive: 500 ms passes, 501 does not. Across the wrap the unsigned
    // difference 0x10 - 0xFFFFFF00 is 0x110, or 272 ms.
    const Case cases[] = {
        {"the first press", std::nullopt, first, false},
        {"soon, same place", first, {1300, {300, 20}}, true},
        {"at the limit", first, {1500, {302, 18}}, true},
        {"too late", first, {1501, {300, 20}}, false},
        {"too far right", first, {1100, {303, 20}}, false},
        {"too far up", first, {1100, {300, 17}}, false},
        {"across the tick counter's wrap", Press{0xFFFFFF00u, {300, 20}}, {0x00000010u, {300, 20}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_double_press(c.previous, c.current, 500, slop), c.double_press);
    }
}
