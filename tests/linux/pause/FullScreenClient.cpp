// A small X client for the automatic pause's tests, doing what a window manager and a player would.
// Commands on standard input, one a line, each answered "ok" once the server has it:
//   window N        makes and maps window N (1..9)
//   full N on|off   sets or clears _NET_WM_STATE_FULLSCREEN in window N's _NET_WM_STATE
//   active N        names window N on the root's _NET_ACTIVE_WINDOW (0: none)
//   ask N on|off    asks the window manager to make window N full screen or not (EWMH client message)
//   destroy N       destroys window N
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
}

void Sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        std::cerr << "no X server" << std::endl;
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    const xcb_screen_t* screen = it.data;
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    std::array<xcb_window_t, 10> windows{};

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        unsigned n = 0;
        std::string onOff;
        words >> command >> n >> onOff;
        if (n >= windows.size()) {
            std::cout << "bad window" << std::endl;
            continue;
        }
        if (command == "window") {
            windows[n] = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, windows[n], screen->root, 0, 0, 64, 48, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, windows[n]);
        } else if (command == "full") {
            // Another state beside it, as players have, so that the list is looked through.
            const std::array<xcb_atom_t, 2> atoms{above, fullScreen};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, windows[n], state, XCB_ATOM_ATOM, 32,
                                onOff == "on" ? 2 : 1, atoms.data());
        } else if (command == "active") {
            const xcb_window_t window = n == 0 ? xcb_window_t{XCB_WINDOW_NONE} : windows[n];
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1,
                                &window);
        } else if (command == "ask") {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = windows[n];
            message.type = state;
            message.data.data32[0] = onOff == "on" ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
            message.data.data32[1] = fullScreen;
            message.data.data32[3] = 1;  // a normal program
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else if (command == "destroy") {
            xcb_destroy_window(c, windows[n]);
        } else {
            std::cout << "unknown command" << std::endl;
            continue;
        }
        Sync(c);
        std::cout << "ok" << std::endl;
    }
    xcb_disconnect(c);
    return 0;
}
