#pragma once
// RAII for xcb connections and replies.
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/base/Malloced.h"
#include "platform/linux/desktop/ScreenGeometry.h"
#include "ports/Geometry.h"

namespace murello::linuxdesktop {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

template <typename T>
using XcbReply = linuxbase::Malloced<T>;

// Null when the display cannot be reached (xcb gives an error object, never null, so check it here).
inline XcbConnection ConnectXcb(const std::string& display, int& screenNumber) {
    XcbConnection c(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
    if (c && xcb_connection_has_error(c.get()) != 0) {
        c.reset();
    }
    return c;
}

inline xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == number) {
            return it.data;
        }
    }
    return nullptr;
}

inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false) {
    XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c,
        xcb_intern_atom(c, onlyIfExists ? 1 : 0,
                        static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name),
        nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The monitors as RandR 1.5 lists them (user-defined ones included; mirrored ones once), clipped to the
// root, else the whole root.
// named: also each RandR monitor's name with its rectangle (unclipped, mirrored ones each).
std::vector<Rect> X11Monitors(xcb_connection_t* c, const xcb_screen_t* screen,
                              std::vector<NamedMonitor>* named = nullptr);

}  // namespace murello::linuxdesktop
