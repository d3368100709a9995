/*
 * Turns root and window property changes on an xcb connection into one full-screen flag. Open
 * finds the screen's root and hands the connection to the constructor, which takes a first
 * reading, so the flag has a value before the first Dispatch. From then on Dispatch sorts the
 * events: a change of the active window leads through ReadActiveWindow into ReadState, a change of
 * that window's state to ReadState alone. Both ask the server and wait for its reply, so Dispatch
 * can block on a round trip.
 */
#include "platform/linux/pause/X11FullScreenWatch.h"

#include <cstring>

#include "platform/linux/base/Malloced.h"

namespace murello::linuxpause {

namespace {

template <typename T>
using Reply = linuxbase::Malloced<T>;

// With only_if_exists 0 the server creates a name it doesn't know yet, so the atom also matches a
// window manager started later. A failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The events asked for on a window that is not ours (for this connection only). Checked, and the error (the
// window went meanwhile) dropped: on the unchecked path it would come back as an event.
void SelectEvents(xcb_connection_t* c, xcb_window_t window, std::uint32_t mask) {
    const xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_discard_reply(c, cookie.sequence);
}

}  // namespace

std::unique_ptr<X11FullScreenWatch> X11FullScreenWatch::Open(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (c == nullptr) {
        return nullptr;
    }
    // xcb_connect reports failure through an error connection, not a null one, and that too must
    // be released with xcb_disconnect.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display ":0.1" gives screenNumber 1, so one step reaches the second screen. A number
    // past the last screen ends with rem 0.
    for (int i = 0; it.rem > 0 && i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11FullScreenWatch>(c, it.data->root);
}

X11FullScreenWatch::X11FullScreenWatch(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root) {
    activeAtom_ = Atom(connection_, "_NET_ACTIVE_WINDOW");
    stateAtom_ = Atom(connection_, "_NET_WM_STATE");
    fullScreenAtom_ = Atom(connection_, "_NET_WM_STATE_FULLSCREEN");
    // Asked for before the first read, so that no change falls between the two.
    SelectEvents(connection_, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    ReadActiveWindow();
}

X11FullScreenWatch::~X11FullScreenWatch() {
    xcb_disconnect(connection_);
}

int X11FullScreenWatch::FileDescriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool X11FullScreenWatch::Broken() const {
    return xcb_connection_has_error(connection_) != 0;
}

void X11FullScreenWatch::ReadActiveWindow() {
    const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    xcb_window_t window = XCB_WINDOW_NONE;
    // An absent property comes back with format 0 and one of another type with no value bytes;
    // window then stays XCB_WINDOW_NONE.
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
        std::memcpy(&window, xcb_get_property_value(r.get()), sizeof window);
    }
    if (window != active_) {
        if (active_ != XCB_WINDOW_NONE) {
            SelectEvents(connection_, active_, XCB_EVENT_MASK_NO_EVENT);
        }
        active_ = window;
        if (active_ != XCB_WINDOW_NONE && active_ != root_) {
            // Its end too: without a window manager nobody names another active window.
            SelectEvents(connection_, active_,
                         XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        }
    }
    // Read after the events were selected, so a later state change arrives as an event.
    ReadState();
}

void X11FullScreenWatch::ReadState() {
    fullScreen_ = false;
    if (active_ == XCB_WINDOW_NONE || active_ == root_) {
        return;
    }
    // A window that went meanwhile gives an error, which gives no reply: not full screen.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection_, 0, active_, stateAtom_, XCB_ATOM_ATOM, 0, 64);
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(connection_, cookie, &error));
    const Reply<xcb_generic_error_t> ownedError(error);
    if (!r || r->format != 32) {
        return;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 12 bytes are 3 atoms. The request's limit of 64 units caps this at
    // 64.
    const int count = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == fullScreenAtom_) {
            fullScreen_ = true;
        }
    }
}

bool X11FullScreenWatch::Dispatch() {
    const bool before = fullScreen_;
    // Runs until the queue is empty, because waiting for a reply inside the loop can queue further
    // events that the descriptor would no longer signal.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const Reply<xcb_generic_event_t> owned(event);
        // The top bit marks events sent by another client: 0x9c becomes 28, XCB_PROPERTY_NOTIFY.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == active_) {
            active_ = XCB_WINDOW_NONE;
            fullScreen_ = false;
            continue;
        }
        if (type != XCB_PROPERTY_NOTIFY) {
            continue;
        }
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == root_ && property->atom == activeAtom_) {
            ReadActiveWindow();
        } else if (property->window == active_ && property->atom == stateAtom_) {
            ReadState();
        }
    }
    if (Broken()) {
        fullScreen_ = false;
    }
    // Compares only start and end: full screen switched on and off again within one call gives
    // false.
    return fullScreen_ != before;
}

}  // namespace murello::linuxpause
