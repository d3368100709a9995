/*
 * Answers questions about an X screen: its size, its usable area and the rectangles and names of
 * its monitors. The class keeps only a display string and opens a new connection for each
 * question, so nothing is cached and each answer shows the server as it is at that moment. Size
 * and work area come from one shared query, while monitor lists come from a free function that
 * works on a connection the caller already holds. Failure is never reported as an error: callers
 * get default-constructed values or an empty list.
 */
#include "platform/linux/desktop/ScreenGeometry.h"
#include "platform/linux/desktop/XcbHandles.h"

#include <algorithm>

#include <xcb/randr.h>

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

    std::vector<Rect> Monitors() override {
        int number = 0;
        XcbConnection c = ConnectXcb(display_, number);
        // The screen pointer refers to data owned by the connection, so c has to stay alive until
        // X11Monitors returns.
        xcb_screen_t* screen = c ? ScreenOf(c.get(), number) : nullptr;
        return screen != nullptr ? X11Monitors(c.get(), screen) : std::vector<Rect>{};
    }

  private:
    // Fills size first, then area in two steps: the whole root as a default, then the window
    // manager's rectangle if it proves usable. Every early return after the default therefore
    // still leaves a valid area, and a failed connection leaves both arguments as the caller made
    // them.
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
        // Asking only for an existing atom avoids creating one on the server. If no client has
        // ever interned it, no work area can have been published and the whole root stands.
        xcb_atom_t workarea = InternAtom(c.get(), "_NET_WORKAREA", true);
        if (workarea == XCB_ATOM_NONE) {
            return;
        }
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c.get(), xcb_get_property(c.get(), 0, screen->root, workarea, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // The request asks for four 32-bit units, and the length here is in bytes, so 16 means
        // that x, y, width and height all arrived. With 0, 30, 1920, 1050 the rectangle becomes
        // left 0, top 30, right 1920, bottom 1080.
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

std::vector<NamedMonitor> X11NamedMonitors(std::string display) {
    std::vector<NamedMonitor> named;
    int number = 0;
    XcbConnection c = ConnectXcb(display, number);
    xcb_screen_t* screen = c ? ScreenOf(c.get(), number) : nullptr;
    if (screen == nullptr) {
        return named;
    }
    X11Monitors(c.get(), screen, &named);
    return named;
}

std::vector<Rect> X11Monitors(xcb_connection_t* c, const xcb_screen_t* screen,
                              std::vector<NamedMonitor>* named) {
    std::vector<Rect> areas;
    // Clips to the root and drops rectangles that are empty or already listed. On a 1920 wide
    // root, a monitor at x 1280 with width 1280 ends at 1920 instead of 2560, and one starting at
    // 1920 has no width left and is skipped.
    const auto add = [&areas, screen](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        const Rect a{std::max(0, x), std::max(0, y), std::min<std::int32_t>(screen->width_in_pixels, x + w),
                     std::min<std::int32_t>(screen->height_in_pixels, y + h)};
        const bool known = std::any_of(areas.begin(), areas.end(), [&a](const Rect& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        });
        if (a.right > a.left && a.bottom > a.top && !known) {
            areas.push_back(a);
        }
    };
    // The extension data is cached by xcb and belongs to the connection, which is why it isn't
    // wrapped in XcbReply and must not be freed.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            XcbReply<xcb_randr_get_monitors_reply_t> r(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
            if (r) {
                for (auto m = xcb_randr_get_monitors_monitors_iterator(r.get()); m.rem > 0;
                     xcb_randr_monitor_info_next(&m)) {
                    add(m.data->x, m.data->y, m.data->width, m.data->height);
                    // Names are collected separately from the areas, so the two lists can differ
                    // in length and must not be matched by index. A name that can't be fetched
                    // only loses its own entry.
                    if (named != nullptr) {
                        XcbReply<xcb_get_atom_name_reply_t> n(
                            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, m.data->name), nullptr));
                        if (n) {
                            named->push_back({std::string(xcb_get_atom_name_name(n.get()),
                                                          static_cast<std::size_t>(
                                                              xcb_get_atom_name_name_length(n.get()))),
                                              Rect{m.data->x, m.data->y, m.data->x + m.data->width,
                                                   m.data->y + m.data->height}});
                        }
                    }
                }
            }
        }
    }
    // Reached when RandR is absent, older than 1.5, gives no reply or lists nothing inside the
    // root. Only the areas get this fallback; named gains no entry for it.
    if (areas.empty()) {
        add(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    return areas;
}

std::unique_ptr<ScreenGeometry> MakeX11ScreenGeometry(std::string display) {
    return std::make_unique<X11ScreenGeometry>(std::move(display));
}

}  // namespace murello::linuxdesktop
