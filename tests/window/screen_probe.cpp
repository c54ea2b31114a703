// screen-probe: cheap looks at the display ($DISPLAY) for the window tests, which look every 0.2 s
// while they wait. ImageMagick's `import` (a PNG of the whole screen) and `convert` (one question
// about it) cost about 0.3 and 0.15 s of processor a call; this reads only the pixels it is asked
// about, straight from the display, in a few milliseconds.
//
//   screen-probe pixel X Y                      one pixel's colour, RRGGBB in upper-case hex
//   screen-probe share X Y W H RRGGBB FUZZ      the share (0 to 1) of the box's pixels within
//                                               FUZZ % of the colour
//   screen-probe unlike X Y W H RRGGBB FUZZ     the share of the box's pixels not within it
//
// A pixel is within FUZZ % of a colour when the root mean square of the channels' differences is
// at most FUZZ % of full scale: what ImageMagick's `-fuzz FUZZ% -opaque COLOUR` matches, so the
// tests' thresholds keep the meaning they had with it. Coordinates are the screen's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;
// XDestroyImage is a macro.
struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImageHandle = std::unique_ptr<XImage, DestroyImage>;

struct Box {
    int x = 0, y = 0, width = 1, height = 1;
};

// One channel of a pixel value under its mask, scaled to 0-255.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const auto shift = std::countr_zero(mask);
    return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The box's pixels as read from the screen, or nothing when there is no display or the box is not
// wholly on the screen.
class ScreenArea {
public:
    static std::optional<ScreenArea> read(Box box) {
        DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
        if (!display) return std::nullopt;
        const Window root = DefaultRootWindow(display.get());
        XWindowAttributes screen{};
        if (XGetWindowAttributes(display.get(), root, &screen) == 0) return std::nullopt;
        if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || box.x + box.width > screen.width ||
            box.y + box.height > screen.height) {
            return std::nullopt;
        }
        ImageHandle image(XGetImage(display.get(), root, box.x, box.y, static_cast<unsigned>(box.width),
                                    static_cast<unsigned>(box.height), AllPlanes, ZPixmap));
        if (!image) return std::nullopt;
        return ScreenArea(std::move(image), box);
    }

    Rgb at(int column, int row) const {
        const unsigned long pixel = XGetPixel(image_.get(), column, row);
        return {channel(pixel, image_->red_mask), channel(pixel, image_->green_mask), channel(pixel, image_->blue_mask)};
    }
    int width() const { return box_.width; }
    int height() const { return box_.height; }

private:
    ScreenArea(ImageHandle image, Box box) : image_(std::move(image)), box_(box) {}
    ImageHandle image_;
    Box box_;
};

std::optional<int> to_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Rgb> to_rgb(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 6 || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return Rgb{static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff), static_cast<int>(value & 0xff)};
}

bool within(Rgb a, Rgb b, int fuzz_percent) {
    const double limit = fuzz_percent / 100.0 * 255.0;
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db <= 3.0 * limit * limit;
}

int usage() {
    std::cerr << "usage: screen-probe pixel X Y | share X Y W H RRGGBB FUZZ | unlike X Y W H RRGGBB FUZZ\n";
    return 2;
}

int unreadable() {
    std::cerr << "screen-probe: no display, or the area is not on the screen\n";
    return 1;
}

int run(std::span<char*> args) {
    if (args.size() < 2) return usage();
    const std::string_view verb = args[1];
    if (verb == "pixel" && args.size() == 4) {
        const auto x = to_int(args[2]), y = to_int(args[3]);
        if (!x || !y) return usage();
        const auto area = ScreenArea::read({*x, *y, 1, 1});
        if (!area) return unreadable();
        const Rgb colour = area->at(0, 0);
        std::printf("%02X%02X%02X\n", colour.r, colour.g, colour.b);
        return 0;
    }
    if ((verb != "share" && verb != "unlike") || args.size() != 8) return usage();
    const auto x = to_int(args[2]), y = to_int(args[3]), w = to_int(args[4]), h = to_int(args[5]);
    const auto colour = to_rgb(args[6]);
    const auto fuzz = to_int(args[7]);
    if (!x || !y || !w || !h || !colour || !fuzz || *fuzz < 0) return usage();
    const auto area = ScreenArea::read({*x, *y, *w, *h});
    if (!area) return unreadable();
    long matching = 0;
    for (int row = 0; row < area->height(); ++row) {
        for (int column = 0; column < area->width(); ++column) matching += within(area->at(column, row), *colour, *fuzz) ? 1 : 0;
    }
    const double total = static_cast<double>(area->width()) * area->height();
    const double share = static_cast<double>(matching) / total;
    std::printf("%.6f\n", verb == "share" ? share : 1.0 - share);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(std::span(argv, static_cast<std::size_t>(argc))); }
