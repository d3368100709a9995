#include "platform/linux/desktop/ScreenGeometry.h"
#include "platform/linux/desktop/XcbHandles.h"

namespace murello::linuxdesktop {

namespace {

class X11ScreenGeometry final : public ScreenGeometry {
  public:
    explicit X11ScreenGeometry(std::string display) : display_(std::move(display)) {}

    Size ScreenSize() override {
        Rect area;
        Size size;
        Query(size, area);
        return size;
    }

    Rect WorkArea() override {
        Rect area;
        Size size;
        Query(size, area);
        return area;
    }

  private:
    void Query(Size& size, Rect& area) const {
        int number = 0;
        XcbConnection c = ConnectXcb(display_, number);
        if (!c) {
            return;
        }
        xcb_screen_t* screen = ScreenOf(c.get(), number);
        if (screen == nullptr) {
            return;
        }
        size = {screen->width_in_pixels, screen->height_in_pixels};
        area = {0, 0, size.width, size.height};
        xcb_atom_t workarea = InternAtom(c.get(), "_NET_WORKAREA", true);
        if (workarea == XCB_ATOM_NONE) {
            return;
        }
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c.get(), xcb_get_property(c.get(), 0, screen->root, workarea, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
            // The first desktop's area; a window manager reports one per virtual desktop.
            Rect a{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                   static_cast<std::int32_t>(v[0] + v[2]), static_cast<std::int32_t>(v[1] + v[3])};
            if (a.right > a.left && a.bottom > a.top) {
                area = a;
            }
        }
    }

    std::string display_;
};

}  // namespace

std::unique_ptr<ScreenGeometry> MakeX11ScreenGeometry(std::string display) {
    return std::make_unique<X11ScreenGeometry>(std::move(display));
}

}  // namespace murello::linuxdesktop
