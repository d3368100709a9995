/*
 * Follows the compositor's list of windows on a Wayland connection of its own and tells whether an
 * active window is full screen. Open connects, binds the toplevel manager and waits for the first
 * states; from then on the caller polls FileDescriptor and calls Dispatch when it is readable.
 * Events reach the listener functions, which keep one Toplevel per window in State. All of this
 * runs inside Open and Dispatch, on the calling thread.
 */
#include "platform/linux/pause/WaylandFullScreenWatch.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/base/WaylandHandles.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace murello::linuxpause {

namespace {

using linuxbase::WlPtr;

// One window. Its address is the listener's data, so it is held by pointer and stays put when the
// vector grows or is compacted.
struct Toplevel {
    WaylandFullScreenWatch::State* owner = nullptr;
    WlPtr<zwlr_foreign_toplevel_handle_v1, zwlr_foreign_toplevel_handle_v1_destroy> handle;
    bool pendingActive = false, pendingFull = false;  // as the last state event says
    bool active = false, full = false;                // as of the last done
};

}  // namespace

// Also serves as listener data, so it lives on the heap and keeps its address when Open hands it
// to the watch.
struct WaylandFullScreenWatch::State {
    WlPtr<wl_display, wl_display_disconnect> display;
    WlPtr<wl_registry, wl_registry_destroy> registry;
    WlPtr<zwlr_foreign_toplevel_manager_v1, zwlr_foreign_toplevel_manager_v1_destroy> manager;
    std::vector<std::unique_ptr<Toplevel>> toplevels;

    ~State() {
        // The handles and the manager before the connection they belong to.
        toplevels.clear();
        manager.reset();
        registry.reset();
    }

    // One window must be both: a full-screen window behind an active ordinary one does not count.
    bool FullScreen() const {
        return std::any_of(toplevels.begin(), toplevels.end(),
                           [](const auto& t) { return t->active && t->full; });
    }
};

namespace {

using State = WaylandFullScreenWatch::State;

void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
// Each event carries the whole list of states, so both flags start from false. After {activated,
// fullscreen} both are true; a later {fullscreen} alone clears pendingActive, and once done
// arrives the window no longer counts.
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* t = static_cast<Toplevel*>(data);
    t->pendingActive = false;
    t->pendingFull = false;
    const auto* first = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        t->pendingActive |= first[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        t->pendingFull |= first[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
    }
}
// The changes take effect together here, so a half-told update is never seen by FullScreen.
void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* t = static_cast<Toplevel*>(data);
    t->active = t->pendingActive;
    t->full = t->pendingFull;
}
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*);
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent};

void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    // The window is gone: its handle goes too.
    auto* t = static_cast<Toplevel*>(data);
    // Destroys t and its handle, so t must not be used after this.
    std::erase_if(t->owner->toplevels, [t](const auto& each) { return each.get() == t; });
}

void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto& s = *static_cast<State*>(data);
    auto t = std::make_unique<Toplevel>();
    t->owner = &s;
    t->handle.reset(handle);
    // Listened to before control returns to the event queue, so the window's first state is not
    // missed.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, t.get());
    s.toplevels.push_back(std::move(t));
}
// The compositor sends no more windows after this. The list is emptied, so the answer becomes no,
// while the connection itself stays open.
void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto& s = *static_cast<State*>(data);
    s.toplevels.clear();
    s.manager.reset();
}
const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {OnToplevel, OnFinished};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& s = *static_cast<State*>(data);
    // Version 2 tells the "fullscreen" state.
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && version >= 2 &&
        !s.manager) {
        // Binds at most version 3, the newest the listener has functions for: an offer of 2 gives
        // 2, an offer of 5 gives 3.
        s.manager.reset(static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u))));
        zwlr_foreign_toplevel_manager_v1_add_listener(s.manager.get(), &kManagerListener, &s);
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

// Null when there is no connection, no usable manager or a failed round trip; what was opened so
// far is closed with s. An empty display leaves the choice to libwayland, which reads
// $WAYLAND_DISPLAY.
std::unique_ptr<WaylandFullScreenWatch> WaylandFullScreenWatch::Open(const std::string& display) {
    auto s = std::make_unique<State>();
    s->display.reset(wl_display_connect(display.empty() ? nullptr : display.c_str()));
    if (!s->display) {
        return nullptr;
    }
    s->registry.reset(wl_display_get_registry(s->display.get()));
    wl_registry_add_listener(s->registry.get(), &kRegistryListener, s.get());
    // The manager, then the windows open now and their states.
    if (wl_display_roundtrip(s->display.get()) < 0 || !s->manager ||
        wl_display_roundtrip(s->display.get()) < 0) {
        return nullptr;
    }
    return std::unique_ptr<WaylandFullScreenWatch>(new WaylandFullScreenWatch(std::move(s)));
}

WaylandFullScreenWatch::WaylandFullScreenWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaylandFullScreenWatch::~WaylandFullScreenWatch() = default;

int WaylandFullScreenWatch::FileDescriptor() const {
    return wl_display_get_fd(state_->display.get());
}

// True only when the overall answer flipped: going from one full-screen window to another within
// one call gives false. If the connection breaks while one is shown, the answer falls from yes to
// no, so that call returns true and later ones false.
bool WaylandFullScreenWatch::Dispatch() {
    const bool before = FullScreenShown();
    wl_display* d = state_->display.get();
    if (wl_display_get_error(d) == 0) {
        // Reading may be prepared only with an empty queue, so events already queued are handled
        // first.
        while (wl_display_prepare_read(d) != 0) {
            wl_display_dispatch_pending(d);
        }
        // The socket does not block: this takes what has come.
        wl_display_read_events(d);
        wl_display_dispatch_pending(d);
        // Sends the requests the handlers made, such as the destruction of a closed window's
        // handle.
        wl_display_flush(d);
    }
    return FullScreenShown() != before;
}

// A broken connection counts as no full-screen window, whatever the list last said.
bool WaylandFullScreenWatch::FullScreenShown() const {
    return !Broken() && state_->FullScreen();
}

// An error on a Wayland display is final, so once true this stays true.
bool WaylandFullScreenWatch::Broken() const {
    return wl_display_get_error(state_->display.get()) != 0;
}

}  // namespace murello::linuxpause
