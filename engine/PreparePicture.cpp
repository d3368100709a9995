#include "engine/PreparePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/BlurredBars.h"
#include "ports/Layout.h"

namespace murello {
namespace {

// Frees the image object on every way out. The normal path frees it explicitly, inside the catch-all,
// so that a throwing DeleteImageObject still ends the operation with no text.
class ImageGuard {
  public:
    ImageGuard(ImageLibrary& images, ImageObject image) : images_(images), image_(image) {}
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    ~ImageGuard() {
        if (!freed_) {
            try {
                images_.DeleteImageObject(image_);
            } catch (...) {  // nothing may escape a destructor; the operation already failed
            }
        }
    }
    ImageObject get() const { return image_; }
    void Free() {
        freed_ = true;
        images_.DeleteImageObject(image_);
    }

  private:
    ImageLibrary& images_;
    ImageObject image_;
    bool freed_ = false;
};

struct Box {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool Positive() const { return width > 0 && height > 0; }
};

// The box a fitted picture must fit in. A centred-in-work-area box that comes out empty (a work area of
// half the screen or less, or a failed query) falls back to the work area, then to the screen.
Box FitBox(std::int32_t layout, const Rect& work, const Size& screen) {
    const Box screenBox{screen.width, screen.height};
    if (layout == LayoutFitDesktop) {
        return screenBox;
    }
    const std::int64_t workWidth = std::int64_t{work.right} - work.left;
    const std::int64_t workHeight = std::int64_t{work.bottom} - work.top;
    // The work area shrunk once more by what the bars take from the screen, less 1 % of the screen.
    const Box box{2 * workWidth - screen.width / 100 - screen.width,
                  2 * workHeight - screen.height / 100 - screen.height};
    if (box.Positive()) {
        return box;
    }
    const Box workBox{workWidth, workHeight};
    return workBox.Positive() ? workBox : screenBox;
}

// A fitted side that truncates to nothing (a picture far thinner than the box) keeps one pixel, since a
// bitmap cannot be empty.
int ToSide(double value) {
    if (!(value >= 1.0)) {
        return 1;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);  // truncation toward zero
}

void Fit(ImageLibrary& images, ImageObject image, const Box& box) {
    const int width = images.GetWidth(image);
    const int height = images.GetHeight(image);
    const double widthRatio = static_cast<double>(width) / static_cast<double>(box.width);
    // The height ratio is kept in single precision on purpose: its rounding decides sizes that users
    // and stored bitmaps have seen (480 x 640 on 800 x 600 gives 449 x 599).
    const float heightRatio =
        static_cast<float>(static_cast<double>(height) / static_cast<double>(box.height));
    const double scale = widthRatio > static_cast<double>(heightRatio) ? widthRatio : heightRatio;
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        return;  // a picture that reports no size: nothing to scale by
    }
    const int newHeight = ToSide(static_cast<double>(static_cast<float>(height)) / scale);
    const int newWidth = ToSide(static_cast<double>(width) / scale);
    images.Stretch(image, newWidth, newHeight);
}

// The largest area one copy of a centred or tiled picture covers: the screen as the desktop port gives it
// (on Windows the virtual screen) or the largest monitor, since every desktop places a picture within
// each monitor; the one monitor's own for a picture per monitor. Empty when the desktop cannot tell.
Size ShownArea(DesktopWallpaper& desktop, Size fit) {
    if (fit.width > 0 && fit.height > 0) {
        return fit;
    }
    const Size screen = desktop.ScreenSize();
    std::int64_t width = screen.width;
    std::int64_t height = screen.height;
    for (const Rect& m : desktop.Monitors()) {
        width = std::max<std::int64_t>(width, std::int64_t{m.right} - m.left);
        height = std::max<std::int64_t>(height, std::int64_t{m.bottom} - m.top);
    }
    const auto side = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
    };
    return {side(width), side(height)};
}

struct Span {
    int start = 0;
    int length = 0;
};

// The part of one axis of a picture that a desktop can show in an area `shown` long. From the corner
// (tiled, or centred by a desktop that shows a large picture's top left part): the first `shown`
// pixels (a picture longer than the area never repeats in it). Centred: the middle part, cut evenly
// from both ends, and one pixel longer than the area when the overhang is odd. The cut part then has
// the picture's own centre and an overhang of 0 or 1, so any desktop that centres by halving the
// overhang (each rounds its odd half its own way, some not at all) shows exactly the pixels it showed
// of the whole picture, in every area up to `shown` long.
Span ShownSpan(int picture, int shown, bool fromCorner) {
    if (shown <= 0 || picture <= shown) {
        return {0, picture};
    }
    if (fromCorner) {
        return {0, shown};
    }
    const int length = shown + ((picture - shown) & 1);
    return {(picture - length) / 2, length};
}

// Only what can be seen of a centred or tiled picture is decoded and written.
void KeepShownPart(ImageLibrary& images, ImageObject image, bool fromCorner, Size shown) {
    const int width = images.GetWidth(image);
    const int height = images.GetHeight(image);
    if (width <= 0 || height <= 0) {
        return;
    }
    const Span x = ShownSpan(width, shown.width, fromCorner);
    const Span y = ShownSpan(height, shown.height, fromCorner);
    if (x.length != width || y.length != height) {
        images.Crop(image, x.start, y.start, x.length, y.length);
    }
}

// The smallest rectangle that holds every monitor, or the screen when the desktop names none.
Size MonitorsBox(DesktopWallpaper& desktop) {
    const std::vector<Rect> monitors = desktop.Monitors();
    if (monitors.empty()) {
        return desktop.ScreenSize();
    }
    const Rect box = BoundingRect(monitors);
    return {box.right - box.left, box.bottom - box.top};
}

// The area a filled or stretched picture is made for: the monitor's own, else the largest monitor (a
// desktop shows the one picture centred on each; with monitors of other sizes the walk gives each its
// own), else the screen.
Size FilledArea(DesktopWallpaper& desktop, Size fit) {
    if (fit.width > 0 && fit.height > 0) {
        return fit;
    }
    const std::vector<Rect> monitors = desktop.Monitors();
    if (monitors.empty()) {
        return desktop.ScreenSize();
    }
    Size largest;
    for (const Rect& m : monitors) {
        largest.width = std::max(largest.width, m.right - m.left);
        largest.height = std::max(largest.height, m.bottom - m.top);
    }
    return largest;
}

// Scaled to cover area with the proportions kept: only the middle part of the picture that has the
// area's shape is decoded, then resampled to exactly the area.
void FillArea(ImageLibrary& images, ImageObject image, Size area) {
    const std::int64_t width = images.GetWidth(image);
    const std::int64_t height = images.GetHeight(image);
    if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0) {
        return;
    }
    std::int64_t partWidth = width;
    std::int64_t partHeight = height;
    // Rounded to the nearest pixel, in integers, so that the part keeps the area's shape exactly.
    if (width * area.height > height * area.width) {
        partWidth =
            std::clamp<std::int64_t>((2 * height * area.width + area.height) / (2 * area.height), 1, width);
    } else {
        partHeight =
            std::clamp<std::int64_t>((2 * width * area.height + area.width) / (2 * area.width), 1, height);
    }
    if (partWidth != width || partHeight != height) {
        images.Crop(image, static_cast<int>((width - partWidth) / 2),
                    static_cast<int>((height - partHeight) / 2), static_cast<int>(partWidth),
                    static_cast<int>(partHeight));
    }
    images.Stretch(image, area.width, area.height);
}

}  // namespace

std::optional<std::string> PreparePicture(ImageLibrary& images, DesktopWallpaper& desktop,
                                          const SharedSettings& settings, const std::string& source,
                                          const std::string& output, Size fit) {
    try {
        ImageGuard image(images, images.InitImageObject(source.c_str(), nullptr, -1, -1));
        // A picture that cannot be had in 24 bits (or no picture at all: a null object) is not written.
        if (images.ChangeImageFormat(image.get(), 24) != 0) {
            return std::nullopt;
        }
        const std::int32_t layout = settings.Layout();
        Size barsArea;  // the screen (or the monitor) that a fitted picture's bars fill, when asked
        // Unknown values (an edited profile) keep the picture's size.
        if (layout == LayoutFitDesktop || layout == LayoutCenterWorkArea) {
            const Box box = fit.width > 0 && fit.height > 0
                                ? Box{fit.width, fit.height}
                                : FitBox(layout, desktop.WorkArea(), desktop.ScreenSize());
            if (box.Positive()) {
                Fit(images, image.get(), box);
                if (settings.BlurredBars() != 0) {
                    barsArea = fit.width > 0 && fit.height > 0 ? fit : desktop.ScreenSize();
                }
            }
        } else if (layout == LayoutFill) {
            FillArea(images, image.get(), FilledArea(desktop, fit));
        } else if (layout == LayoutStretch) {
            const Size area = FilledArea(desktop, fit);
            if (area.width > 0 && area.height > 0 && images.GetWidth(image.get()) > 0 &&
                images.GetHeight(image.get()) > 0) {
                images.Stretch(image.get(), area.width, area.height);
            }
        } else if (layout == LayoutSpan) {
            // The walk cuts each monitor's part from it; a monitor's own size fills that monitor.
            FillArea(images, image.get(), fit.width > 0 && fit.height > 0 ? fit : MonitorsBox(desktop));
        } else if (layout == LayoutCenter || layout == LayoutTile) {
            // A picture per monitor is centred by the shell per monitor or by our composite: in the middle.
            const bool perMonitor = fit.width > 0 && fit.height > 0;
            KeepShownPart(images, image.get(),
                          layout == LayoutTile || (!perMonitor && desktop.CentresFromCorner()),
                          ShownArea(desktop, fit));
        }
        // Whatever a failed save left at output is not the picture asked for.
        const bool saved = images.Save(image.get(), output.c_str(), -1) == 0;
        image.Free();
        if (!saved) {
            return std::nullopt;
        }
        if (barsArea.width > 0 && barsArea.height > 0) {
            // Without them (the bitmap unreadable, the disk full) the picture still shows, on black.
            std::string error;
            WriteBlurredBars(output, barsArea, output, error);
        }
        return output;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Size> PictureSize(ImageLibrary& images, const std::string& source) {
    try {
        ImageGuard image(images, images.InitImageObject(source.c_str(), nullptr, -1, -1));
        const Size size{images.GetWidth(image.get()), images.GetHeight(image.get())};
        image.Free();
        if (size.width <= 0 || size.height <= 0) {
            return std::nullopt;
        }
        return size;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace murello
