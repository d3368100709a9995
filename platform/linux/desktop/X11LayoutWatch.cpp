/*
 * Connects to the X server, checks that it has RandR, subscribes to changes on the root window and
 * hands the connection to an XcbLayoutWatch. The caller waits on its Descriptor and then calls
 * TakeChanges, which empties the event queue.
 */
#include "platform/linux/desktop/X11LayoutWatch.h"

#include <xcb/randr.h>

#include "platform/linux/desktop/XcbHandles.h"

namespace murello::linuxdesktop {

namespace {

class XcbLayoutWatch final : public X11LayoutWatch {
  public:
    XcbLayoutWatch(XcbConnection c, std::uint8_t firstEvent) : c_(std::move(c)), firstEvent_(firstEvent) {}

    int Descriptor() const override { return xcb_get_file_descriptor(c_.get()); }

    bool TakeChanges() override {
        bool changed = false;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c_.get())) {
            XcbReply<xcb_generic_event_t> event(raw);
            const std::uint8_t type = event->response_type & 0x7f;
            // RandR numbers its events from a base that the server chooses, hence firstEvent_. An
            // earlier hit is kept while the rest of the queue is drained.
            changed = changed || type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                      type == firstEvent_ + XCB_RANDR_NOTIFY;
        }
        return changed;
    }

  private:
    XcbConnection c_;
    std::uint8_t firstEvent_;
};

}  // namespace

std::unique_ptr<X11LayoutWatch> WatchX11Layout(const std::string& display) {
    int number = 0;
    XcbConnection c = ConnectXcb(display, number);
    xcb_screen_t* screen = c ? ScreenOf(c.get(), number) : nullptr;
    if (screen == nullptr) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c.get(), &xcb_randr_id);
    if (randr == nullptr || randr->present == 0) {
        return nullptr;
    }
    // A RandR client states the version it speaks before its other requests.
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c.get(), xcb_randr_query_version(c.get(), 1, 5), nullptr));
    if (!version) {
        return nullptr;
    }
    xcb_randr_select_input(c.get(), screen->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    xcb_flush(c.get());
    // randr points into data cached by the connection itself, so it stays valid while the handle
    // is moved.
    return std::make_unique<XcbLayoutWatch>(std::move(c), randr->first_event);
}

}  // namespace murello::linuxdesktop
