/*
 * Shows wallpaper on Wayland by putting a full-output layer-shell surface with a shared-memory
 * picture on each monitor. Public calls take turns under one mutex, start a worker thread with its
 * own connection when none is running, and post jobs to it; the connection's Session is touched on
 * that thread alone. There, registry and output events build the output list, ShowOn creates a
 * surface, the compositor's configure event gives its size, and Draw paints and commits it. Apply
 * waits for two sync answers before it reports a result. Layout changes reach watchers through an
 * eventfd that outlasts a single connection.
 */
#include "platform/linux/desktop/LayerShellBackEnd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/linux/base/UniqueFd.h"
#include "platform/linux/base/WaylandHandles.h"
#include "platform/linux/desktop/MappedBmp.h"

// The protocol names a parameter "namespace".
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"

namespace murello::linuxdesktop {

// Positions arrive in logical units but sizes in each output's own pixels, so positions are
// multiplied by the largest scale to keep neighbours from overlapping. With a scale 1 output 1920
// wide at x 0 and a scale 2 output 3840 wide at x 1920, the factor is 2 and the rectangles span 0
// to 1920 and 3840 to 7680. Gaps can appear, as here.
std::vector<Rect> LayerMonitors(const std::vector<LayerOutput>& outputs) {
    std::int32_t scale = 1;
    for (const LayerOutput& o : outputs) {
        scale = std::max(scale, o.scale);
    }
    std::vector<Rect> monitors;
    for (const LayerOutput& o : outputs) {
        const std::int32_t left = o.x * scale;
        const std::int32_t top = o.y * scale;
        monitors.push_back({left, top, left + o.width, top + o.height});
    }
    return monitors;
}

// Looks for a saved monitor with the same top-left corner first, then falls back to the one at the
// same position in the list, then to the common wallpaper. Size is not compared, so a changed
// resolution still finds its picture. The result refers into state and lives no longer than it
// does.
const std::string& PictureForOutput(const DesktopState& state, const std::vector<Rect>& monitors,
                                    std::size_t index) {
    if (state.monitors.empty() || index >= monitors.size()) {
        return state.wallpaper;
    }
    const Rect& m = monitors[index];
    const auto at = std::find_if(state.monitors.begin(), state.monitors.end(), [&m](const auto& p) {
        return p.area.left == m.left && p.area.top == m.top;
    });
    if (at != state.monitors.end()) {
        return at->path;
    }
    return index < state.monitors.size() ? state.monitors[index].path : state.wallpaper;
}

void PaintXrgb(const PixelRows& image, bool tiled, std::uint32_t* pixels, std::int32_t width,
               std::int32_t height) {
    // Opaque black goes in first: it is the border around a small centred picture and the whole
    // result when there is no picture.
    std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), 0xff000000u);
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) {
        return;
    }
    // Offsets of red and blue within a three-byte pixel; green is in the middle in both orders.
    const int r = image.bgr ? 2 : 0;
    const int b = image.bgr ? 0 : 2;
    const auto pixel = [&](const std::uint8_t* p) {
        return 0xff000000u | std::uint32_t{p[r]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[b]};
    };
    if (tiled) {
        // Tiling starts at the buffer's top-left corner, and the remainder wraps both axes: with
        // an image 100 wide, column 250 shows image column 50.
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = image.Row(y % image.height);
            std::uint32_t* out = pixels + std::size_t(y) * std::size_t(width);
            for (std::int32_t x = 0; x < width; ++x) {
                out[x] = pixel(row + 3 * (x % image.width));
            }
        }
        return;
    }
    // Centred: only the part inside the buffer.
    const std::int64_t left = (std::int64_t{width} - image.width) / 2;
    // Negative when the picture is larger than the buffer, which crops it evenly. A picture 2560
    // wide on 1920 gives left -320, so x0 is 0, x1 is 1920 and each row starts 320 pixels in. One
    // 800 wide gives left 560 and fills columns 560 to 1359.
    const std::int64_t top = (std::int64_t{height} - image.height) / 2;
    const std::int64_t x0 = std::max<std::int64_t>(0, left);
    const std::int64_t y0 = std::max<std::int64_t>(0, top);
    const std::int64_t x1 = std::min<std::int64_t>(width, left + image.width);
    const std::int64_t y1 = std::min<std::int64_t>(height, top + image.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = image.Row(static_cast<std::int32_t>(y - top)) + 3 * (x0 - left);
        std::uint32_t* out = pixels + y * width;
        for (std::int64_t x = x0; x < x1; ++x, row += 3) {
            out[x] = pixel(row);
        }
    }
}

namespace {

// Limits how long Apply and Monitors wait for the worker. Running out of time does not cancel the
// posted job, which may still finish later.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);

using linuxbase::UniqueFd;
using linuxbase::WlPtr;

// The release request exists from wl_output version 3 on, and version 2 outputs are accepted too.
// For those, only the client's proxy can be destroyed.
void ReleaseOutput(wl_output* o) {
    if (wl_output_get_version(o) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(o);
    } else {
        wl_output_destroy(o);
    }
}

// One picture's pixels in shared memory, and the compositor's buffer of it.
class ShmBuffer {
  public:
    ShmBuffer() = default;
    ~ShmBuffer() { Reset(); }
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    // Any earlier buffer is dropped first, so after a failure Buffer() is null. The INT32_MAX
    // limit is there because the pool's size is passed as a signed 32-bit number.
    bool Create(wl_shm* shm, std::int32_t width, std::int32_t height) {
        Reset();
        const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
        if (width <= 0 || height <= 0 || size > std::size_t{INT32_MAX}) {
            return false;
        }
        // The descriptor is needed only within this call: the mapping stays valid once it closes,
        // and libwayland sends the compositor a duplicate.
        const UniqueFd fd(memfd_create("murello-wallpaper", MFD_CLOEXEC));
        if (!fd || ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
            return false;
        }
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (map == MAP_FAILED) {
            return false;
        }
        // Recorded before the pool is made, so that Reset unmaps the memory even if no buffer
        // comes of it.
        map_ = map;
        size_ = size;
        // The pool object can go at the end of this call, since a wl_buffer keeps the pool's
        // memory alive on the compositor's side.
        WlPtr<wl_shm_pool, wl_shm_pool_destroy> pool(
            wl_shm_create_pool(shm, fd.get(), static_cast<int>(size)));
        buffer_.reset(
            wl_shm_pool_create_buffer(pool.get(), 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888));
        return buffer_ != nullptr;
    }
    std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(map_); }
    wl_buffer* Buffer() const { return buffer_.get(); }

  private:
    void Reset() {
        // The compositor keeps what it was given: a buffer may go as soon as another is attached.
        buffer_.reset();
        if (map_ != nullptr) {
            munmap(map_, size_);
            map_ = nullptr;
        }
    }
    WlPtr<wl_buffer, wl_buffer_destroy> buffer_;
    void* map_ = nullptr;
    std::size_t size_ = 0;
};

struct Output {
    std::uint32_t name = 0;  // the registry's
    WlPtr<wl_output, ReleaseOutput> output;
    // Where it lies in the compositor's layout: wl_output's own geometry says nothing of that.
    WlPtr<zxdg_output_v1, zxdg_output_v1_destroy> xdgOutput;
    std::int32_t x = 0, y = 0, modeWidth = 0, modeHeight = 0, transform = 0, scale = 1;
    bool done = false;  // its first description is complete
    // Our surface on it, while a picture is on show.
    WlPtr<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> layer;
    WlPtr<wl_surface, wl_surface_destroy> surface;
    std::uint32_t width = 0, height = 0;  // configured, in logical pixels
    bool configured = false;
    std::int32_t drawnScale = 0;
    std::unique_ptr<ShmBuffer> buffer;

    // Also clears the drawing state, so the output counts as never shown: ShowOn tests surface,
    // and Draw does nothing until a new configure has come.
    void DropSurface() {
        layer.reset();
        surface.reset();
        buffer.reset();
        configured = false;
        drawnScale = 0;
    }
    // Once configured, the size is the one Draw gives its buffer: 1920x1080 at scale 2 becomes
    // 3840x2160. Before that the current mode has to serve.
    LayerOutput Placed() const {
        LayerOutput o{x, y, scale, 0, 0};
        if (configured && width > 0 && height > 0) {
            o.width = static_cast<std::int32_t>(width) * scale;
            o.height = static_cast<std::int32_t>(height) * scale;
        } else {
            // Odd transform values are the quarter turns, flipped or not, so a 3840x2160 mode with
            // transform 1 occupies 2160x3840.
            const bool sideways = (transform & 1) != 0;
            o.width = sideways ? modeHeight : modeWidth;
            o.height = sideways ? modeWidth : modeHeight;
        }
        return o;
    }
};

// Everything of one connection; lives on and is touched by the back end's thread only.
struct Session {
    WlPtr<wl_display, wl_display_disconnect> display;
    WlPtr<wl_registry, wl_registry_destroy> registry;
    WlPtr<wl_compositor, wl_compositor_destroy> compositor;
    WlPtr<wl_shm, wl_shm_destroy> shm;
    WlPtr<zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy> layerShell;
    WlPtr<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy> xdgOutputs;
    // Held by pointer because listeners keep the raw address of their Output, which must not move
    // when the vector grows. The syncs below are held the same way for the same reason.
    std::vector<std::unique_ptr<Output>> outputs;
    // Syncs sent and not answered yet, each with what follows its answer.
    struct PendingSync {
        WlPtr<wl_callback, wl_callback_destroy> callback;
        std::function<void(Session&)> then;
    };
    std::vector<std::unique_ptr<PendingSync>> syncs;

    DesktopState state;  // on show; no picture: none of our surfaces
    bool failedDraw = false;
    std::vector<Rect> announced;  // the monitors as last told
    // Borrowed from the back end, which owns the descriptor; Session never closes it.
    int changed = -1;             // written when they change

    ~Session() {
        // Objects before the connection they belong to.
        syncs.clear();
        outputs.clear();
        xdgOutputs.reset();
        layerShell.reset();
        shm.reset();
        compositor.reset();
        registry.reset();
    }

    // Outputs not yet fully described are left out, so positions in this list count finished
    // outputs only. Draw counts the same way to find its own entry.
    std::vector<Rect> Monitors() const {
        std::vector<LayerOutput> placed;
        for (const auto& o : outputs) {
            if (o->done) {
                placed.push_back(o->Placed());
            }
        }
        return LayerMonitors(placed);
    }
};

void Draw(Session& s, Output& o);

// The session each output's listeners reach, set while the thread runs.
thread_local Session* tSession = nullptr;

// then(session) once the compositor has handled everything sent before.
void Sync(Session& s, std::function<void(Session&)> then) {
    // A listener is a plain function and cannot capture the session, so it goes through tSession
    // and finds its entry by address.
    static const wl_callback_listener listener = {[](void* data, wl_callback*, std::uint32_t) {
        if (tSession == nullptr) {
            return;
        }
        Session& session = *tSession;
        const auto it = std::find_if(session.syncs.begin(), session.syncs.end(),
                                     [data](const auto& p) { return p.get() == data; });
        if (it == session.syncs.end()) {
            return;
        }
        // Taken out of the list before it runs: the follow-up may call Sync again, which adds to
        // the same vector, and the local pointer keeps the running function alive.
        std::unique_ptr<Session::PendingSync> done = std::move(*it);
        session.syncs.erase(it);
        done->then(session);
    }};
    auto pending = std::make_unique<Session::PendingSync>();
    pending->callback.reset(wl_display_sync(s.display.get()));
    pending->then = std::move(then);
    wl_callback_add_listener(pending->callback.get(), &listener, pending.get());
    s.syncs.push_back(std::move(pending));
}

// Listeners: plain functions, data the object they describe.
void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t transform) {
    auto* o = static_cast<Output*>(data);
    // Once an xdg output exists, its logical position is the one to keep, and a repeated geometry
    // event must not overwrite it.
    if (!o->xdgOutput) {
        o->x = x;
        o->y = y;
    }
    o->transform = transform;
}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                  std::int32_t) {
    // An output may list several modes; only the one in use counts.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        auto* o = static_cast<Output*>(data);
        o->modeWidth = width;
        o->modeHeight = height;
    }
}
void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
    // Kept at 1 or more because sizes and positions are multiplied by it.
    static_cast<Output*>(data)->scale = std::max(1, factor);
}
void OnOutputDone(void* data, wl_output*);
// Outputs are bound at up to version 4, where these events can arrive, and libwayland aborts on an
// event whose listener slot is null. The empty handlers have to stay.
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                      std::uint32_t height);
void OnLayerClosed(void* data, zwlr_layer_surface_v1*);
const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

void ShowOn(Session& s, Output& o) {
    // Can be called repeatedly: it does nothing without a picture, before the output's description
    // is complete, or when a surface is already there. OnOutputDone relies on this for monitors
    // plugged in later.
    if (s.state.wallpaper.empty() || !o.done || o.surface) {
        return;
    }
    o.surface.reset(wl_compositor_create_surface(s.compositor.get()));
    // The layer just above the background: a compositor that runs a background client of its own (sway's
    // "output * bg", its default) has it in the background layer, where sway keeps the first surface on
    // top. Windows and the bars of the bottom layer made before us stay above ours.
    o.layer.reset(zwlr_layer_shell_v1_get_layer_surface(s.layerShell.get(), o.surface.get(), o.output.get(),
                                                        ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "wallpaper"));
    zwlr_layer_surface_v1_add_listener(o.layer.get(), &kLayerListener, &o);
    // Anchoring to all four edges is what permits the size of 0 by 0 below, which asks the
    // compositor to choose the size and send it in the configure event.
    zwlr_layer_surface_v1_set_anchor(
        o.layer.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The whole output, whatever panels claim.
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer.get(), -1);
    zwlr_layer_surface_v1_set_size(o.layer.get(), 0, 0);
    // Clicks go through to whatever the compositor does with the desktop.
    WlPtr<wl_region, wl_region_destroy> none(wl_compositor_create_region(s.compositor.get()));
    // An empty region accepts no input, whereas setting none at all would make the whole surface
    // take clicks. The region is copied, so it may be destroyed right away.
    wl_surface_set_input_region(o.surface.get(), none.get());
    // This first commit carries no buffer on purpose. It asks for the configure event, and
    // attaching a buffer before that event is acknowledged is a protocol error.
    wl_surface_commit(o.surface.get());
}

void OnOutputDone(void* data, wl_output*) {
    auto* o = static_cast<Output*>(data);
    // The compositor sends this after every batch of changes, not only the first. A new output
    // gets its surface here, and one whose scale changed is redrawn without waiting for another
    // configure.
    o->done = true;
    if (tSession == nullptr) {
        return;
    }
    if (!o->surface) {
        ShowOn(*tSession, *o);
    } else if (o->configured && o->drawnScale != o->scale) {
        Draw(*tSession, *o);
    }
}

void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* o = static_cast<Output*>(data);
    // Nothing is redrawn for a move. Announce compares the positions after the events are
    // dispatched and tells the watchers.
    o->x = x;
    o->y = y;
}
void OnLogicalSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

void FollowLayout(Session& s, Output& o) {
    // Globals come in no fixed order, so this is called both when an output appears and when the
    // manager does. The second test keeps an output from getting two xdg outputs.
    if (s.xdgOutputs && !o.xdgOutput) {
        o.xdgOutput.reset(zxdg_output_manager_v1_get_xdg_output(s.xdgOutputs.get(), o.output.get()));
        zxdg_output_v1_add_listener(o.xdgOutput.get(), &kXdgOutputListener, &o);
    }
}

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                      std::uint32_t height) {
    auto* o = static_cast<Output*>(data);
    // The acknowledgement takes effect with the next commit, so it must precede the one in Draw.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const bool same = o->configured && o->width == width && o->height == height;
    o->width = width;
    o->height = height;
    o->configured = true;
    if (tSession != nullptr && (!same || o->drawnScale != o->scale)) {
        Draw(*tSession, *o);
    } else if (o->surface) {
        // The size and scale are as drawn, so the old buffer stays; the commit is still needed to
        // apply the acknowledgement.
        wl_surface_commit(o->surface.get());
    }
}

void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took it back (its output goes): nothing more is drawn there.
    static_cast<Output*>(data)->DropSurface();
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& s = *static_cast<Session*>(data);
    // Binding above the advertised version is a protocol error, and the upper limit keeps out
    // events the listener tables have no slot for.
    const auto bind = [&](const wl_interface* iface, std::uint32_t most) {
        return wl_registry_bind(registry, name, iface, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        s.compositor.reset(static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        s.shm.reset(static_cast<wl_shm*>(bind(&wl_shm_interface, 1)));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        s.layerShell.reset(static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3)));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        s.xdgOutputs.reset(static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3)));
        for (auto& o : s.outputs) {
            FollowLayout(s, *o);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        // Version 2 is the least accepted because it brought the done and scale events; without
        // done an output would never be shown.
        auto o = std::make_unique<Output>();
        o->name = name;
        o->output.reset(static_cast<wl_output*>(bind(&wl_output_interface, 4)));
        wl_output_add_listener(o->output.get(), &kOutputListener, o.get());
        FollowLayout(s, *o);
        s.outputs.push_back(std::move(o));
    }
}

void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& s = *static_cast<Session*>(data);
    // Names of removed globals other than outputs match nothing here. Erasing the Output also
    // destroys its surface and buffer.
    std::erase_if(s.outputs, [name](const auto& o) { return o->name == name; });
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Paints the output's picture into a fresh buffer and commits it. Callers need not check first:
// without a configured surface of nonzero size it returns quietly.
void Draw(Session& s, Output& o) {
    if (!o.configured || !o.surface || o.width == 0 || o.height == 0) {
        return;
    }
    const std::vector<Rect> monitors = s.Monitors();
    // Counts the finished outputs ahead of this one, to match the list from Monitors. If the
    // second of three outputs is still undescribed, the third has index 1.
    std::size_t index = 0;
    for (const auto& other : s.outputs) {
        if (other.get() == &o) {
            break;
        }
        index += other->done ? 1 : 0;
    }
    // The buffer is in physical pixels, a whole multiple of the scale as the buffer scale set
    // below requires: 1920 logical at scale 2 gives 3840.
    const std::int32_t w = static_cast<std::int32_t>(o.width) * o.scale;
    const std::int32_t h = static_cast<std::int32_t>(o.height) * o.scale;
    auto buffer = std::make_unique<ShmBuffer>();
    if (!buffer->Create(s.shm.get(), w, h)) {
        // Apply reads this flag after its second sync. It marks a missing buffer only, not an
        // unreadable picture.
        s.failedDraw = true;
        return;
    }
    // A picture that cannot be read leaves its output black.
    MappedBmp bitmap;
    std::string error;
    if (bitmap.Open(PictureForOutput(s.state, monitors, index), error)) {
        PaintXrgb(bitmap.Rows(), s.state.Tiled(), buffer->Pixels(), w, h);
    } else {
        PaintXrgb({}, false, buffer->Pixels(), w, h);
    }
    wl_surface_set_buffer_scale(o.surface.get(), o.scale);
    wl_surface_attach(o.surface.get(), buffer->Buffer(), 0, 0);
    // Damage is clipped to the surface, so the largest values mean all of it.
    wl_surface_damage(o.surface.get(), 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(o.surface.get());
    // The previous buffer is freed only here, after the commit has put the new one in its place.
    o.buffer = std::move(buffer);
    o.drawnScale = o.scale;
}

using Job = std::function<void(Session&)>;

bool SameMonitors(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    // With both ends given, lists of different length compare unequal. Order counts too, so the
    // same monitors listed differently are a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rect& x, const Rect& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

// Readable while the outputs have changed since the last TakeChanges; outlives the back end's threads.
class OutputWatch final : public LayoutWatch {
  public:
    // Shares ownership of the descriptor, so it stays open for a watch that outlives the back end.
    explicit OutputWatch(std::shared_ptr<const UniqueFd> fd) : fd_(std::move(fd)) {}
    int Descriptor() const override { return fd_->get(); }
    bool TakeChanges() override {
        std::uint64_t count = 0;
        // Reading sets the eventfd's counter back to zero, so several changes since the last call
        // give one true. With none the non-blocking read fails at once and the result is false.
        return read(fd_->get(), &count, sizeof count) == sizeof count;
    }

  private:
    std::shared_ptr<const UniqueFd> fd_;
};

class LayerShellImpl final : public BackEnd {
  public:
    // Does not connect; the first call that needs the compositor does that through Start.
    explicit LayerShellImpl(std::string display)
        : display_(std::move(display)),
          changed_(std::make_shared<const UniqueFd>(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))) {}
    ~LayerShellImpl() override { Stop(); }

    std::string_view Name() const override { return "layer-shell"; }

    // Reports what this object last applied successfully, since the compositor is not asked for
    // its wallpaper. Before a first Apply that is an empty state with tile set to "0".
    Status Read(DesktopState& out) override {
        std::lock_guard lock(callMutex_);
        if (Status st = Start(); !st) {
            return st;
        }
        out = shown_;
        out.style = DwordValue(0);
        if (out.tile.empty()) {
            out.tile.push_back('0');
        }
        return Status::Ok();
    }

    Status Apply(const DesktopState& state, const Extras& /*overrides*/) override {
        std::lock_guard lock(callMutex_);
        if (Status st = Start(); !st) {
            return st;
        }
        // Opened once on the caller's side so that a bad file is reported with its reason before
        // anything on screen changes. Pictures of single monitors are opened only in Draw. An
        // empty path is valid and removes the surfaces.
        if (!state.wallpaper.empty()) {
            MappedBmp check;
            std::string error;
            if (!check.Open(state.wallpaper, error)) {
                return Status::Fail(BackEndError::BadPicture, error);
            }
        }
        // Shared because a std::function must be copyable, which a promise is not, and because the
        // job may still answer after the caller has given up waiting.
        auto result = std::make_shared<std::promise<Status>>();
        std::future<Status> answer = result->get_future();
        Post([state, result](Session& s) {
            s.state = state;
            s.failedDraw = false;
            // An output with a surface is already configured or soon will be, so Draw either
            // paints now or leaves it to the configure event.
            for (auto& o : s.outputs) {
                if (state.wallpaper.empty()) {
                    o->DropSurface();
                } else if (!o->surface) {
                    ShowOn(s, *o);
                } else {
                    Draw(s, *o);
                }
            }
            // Surfaces made just now are drawn at their configure, which comes before the answer to a
            // first sync; the compositor has those pictures once it answers a second.
            Sync(s, [result](Session& s1) {
                Sync(s1, [result](Session& s2) {
                    result->set_value(
                        s2.failedDraw ? Status::Fail(BackEndError::BadPicture, "a picture could not be drawn")
                                      : Status::Ok());
                });
            });
        });
        Status st = Wait(answer);
        if (st) {
            // Changed only on success, so Read goes on reporting the last picture that was
            // confirmed.
            shown_ = state;
        }
        return st;
    }

    Status ReadExtras(Extras& /*out*/) override { return Status::Ok(); }
    std::vector<std::string> ExtraNames() const override { return {}; }

    // The list is built on the worker, where the outputs live. An empty result can also mean that
    // there is no connection or that the answer took too long.
    std::vector<Rect> Monitors() override {
        std::lock_guard lock(callMutex_);
        if (!Start()) {
            return {};
        }
        auto result = std::make_shared<std::promise<std::vector<Rect>>>();
        std::future<std::vector<Rect>> answer = result->get_future();
        Post([result](Session& s) { result->set_value(s.Monitors()); });
        if (answer.wait_for(kAnswerTimeout) != std::future_status::ready) {
            return {};
        }
        return answer.get();
    }

    std::unique_ptr<LayoutWatch> WatchLayout() override {
        std::lock_guard lock(callMutex_);
        // Starts the connection too, since without the worker nothing would signal a change. The
        // same descriptor goes to each later connection, so an existing watch carries on after a
        // reconnect.
        if (!*changed_ || !Start()) {
            return nullptr;
        }
        return std::make_unique<OutputWatch>(changed_);
    }

  private:
    static Status Wait(std::future<Status>& answer) {
        if (answer.wait_for(kAnswerTimeout) != std::future_status::ready) {
            return Status::Fail(BackEndError::Failed, "the compositor does not answer");
        }
        return answer.get();
    }

    // The thread and its connection, anew when the last one was lost.
    Status Start() {
        // A thread that has ended is still joinable until joined, so lost_ is what tells a live
        // worker from a finished one.
        if (thread_.joinable() && !lost_.load()) {
            return Status::Ok();
        }
        // Joins the old thread before the flags are cleared, as it sets lost_ on its way out.
        // Assigning to a std::thread that is still joinable would end the process.
        Stop();
        lost_ = false;
        quit_ = false;
        wake_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_) {
            return Status::Fail(BackEndError::Failed, "no event descriptor");
        }
        auto ready = std::make_shared<std::promise<Status>>();
        std::future<Status> started = ready->get_future();
        thread_ = std::thread([this, ready] { Run(*ready); });
        // Blocks until Run has connected or failed; each of its paths before Loop sets the promise
        // exactly once.
        Status st = started.get();
        if (!st) {
            Stop();
        }
        return st;
    }

    void Stop() {
        if (thread_.joinable()) {
            // Set before the wake-up, so the loop finds it when poll returns. The wake descriptor
            // is closed only after the join because the thread polls it until then.
            quit_ = true;
            Wake();
            thread_.join();
        }
        wake_.Reset();
        std::lock_guard lock(jobsMutex_);
        jobs_.clear();
    }

    void Wake() const {
        // Adds one to the eventfd's counter. Several wake-ups may merge into one, which is why
        // Loop takes all waiting jobs at once.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_.get(), &one, sizeof one);
    }

    void Post(Job job) {
        {
            // The job is queued before the wake-up is sent; the other way round, the loop could
            // wake, find nothing and sleep on.
            std::lock_guard lock(jobsMutex_);
            jobs_.push_back(std::move(job));
        }
        Wake();
    }

    void Run(std::promise<Status>& ready) {
        Session s;
        // For a null name libwayland takes the display from WAYLAND_DISPLAY, or its default.
        s.display.reset(wl_display_connect(display_.empty() ? nullptr : display_.c_str()));
        if (!s.display) {
            lost_ = true;
            ready.set_value(Status::Fail(BackEndError::NotAvailable, "no Wayland compositor"));
            return;
        }
        s.registry.reset(wl_display_get_registry(s.display.get()));
        // Until tSession is set below, the output listeners only record what they are told, and
        // nothing is drawn.
        wl_registry_add_listener(s.registry.get(), &kRegistryListener, &s);
        // The globals, then each output's description.
        if (wl_display_roundtrip(s.display.get()) < 0 || wl_display_roundtrip(s.display.get()) < 0) {
            lost_ = true;
            ready.set_value(Status::Fail(BackEndError::NotAvailable, "the compositor does not answer"));
            return;
        }
        // The xdg output manager is not required: without it, positions come from wl_output's
        // geometry.
        if (!s.compositor || !s.shm || !s.layerShell) {
            lost_ = true;
            ready.set_value(Status::Fail(BackEndError::NotAvailable, "the compositor offers no layer-shell"));
            return;
        }
        // The starting layout is the baseline, so connecting does not itself count as a change.
        s.announced = s.Monitors();
        s.changed = changed_->get();
        tSession = &s;
        ready.set_value(Status::Ok());
        Loop(s);
        tSession = nullptr;
        lost_ = true;
        // Unanswered calls see a broken promise and fail.
        std::lock_guard lock(jobsMutex_);
        jobs_.clear();
    }

    // Outputs added, removed, moved or scaled since last told.
    static void Announce(Session& s) {
        // Compares the complete list instead of tracking single events, so a batch that ends where
        // it began signals nothing.
        std::vector<Rect> now = s.Monitors();
        if (!SameMonitors(now, s.announced) && s.changed >= 0) {
            s.announced = std::move(now);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(s.changed, &one, sizeof one);
        }
    }

    void Loop(Session& s) {
        wl_display* d = s.display.get();
        while (!quit_.load()) {
            // A nonzero result means events are already queued, and these must be dispatched
            // before a read can be announced. Each successful prepare is then matched by exactly
            // one read or cancel on every path below.
            while (wl_display_prepare_read(d) != 0) {
                if (wl_display_dispatch_pending(d) < 0) {
                    return;
                }
            }
            // EAGAIN only means the socket is full for now; other errors mean the connection is
            // gone.
            if (wl_display_flush(d) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(d);
                return;
            }
            pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            // Waits without a time limit; Stop and Post end the wait through the second
            // descriptor.
            const int n = poll(fds, 2, -1);
            if (n < 0 && errno != EINTR) {
                wl_display_cancel_read(d);
                return;
            }
            // Errors and hang-ups also go to the read, which then fails and ends the loop. A
            // failed read has given up its claim already, so no cancel follows.
            if (n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
                if (wl_display_read_events(d) < 0) {
                    return;
                }
            } else {
                wl_display_cancel_read(d);
            }
            if (wl_display_dispatch_pending(d) < 0) {
                return;
            }
            Announce(s);
            if (n > 0 && (fds[1].revents & POLLIN) != 0) {
                // The counter is cleared before the jobs are taken. A job posted after the swap
                // sets it again and is found on the next pass.
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = read(wake_.get(), &count, sizeof count);
                std::vector<Job> jobs;
                {
                    std::lock_guard lock(jobsMutex_);
                    jobs.swap(jobs_);
                }
                // Run without the lock, so a caller posting a job does not wait for a picture to
                // be painted. What the jobs request is sent by the flush at the top of the next
                // pass.
                for (Job& job : jobs) {
                    job(s);
                }
            }
        }
    }

    std::string display_;
    std::shared_ptr<const UniqueFd> changed_;
    std::mutex callMutex_;  // one call at a time; shown_ and the thread's start are under it
    DesktopState shown_;
    std::thread thread_;
    // Set by the worker when it fails to connect or leaves its loop, and read by Start on the
    // caller's thread.
    std::atomic<bool> lost_{false};
    std::atomic<bool> quit_{false};
    UniqueFd wake_;
    // Guards jobs_ alone. It is separate from callMutex_, which a caller holds while waiting for
    // the worker; needing that one to fetch jobs would deadlock the two.
    std::mutex jobsMutex_;
    std::vector<Job> jobs_;
};

}  // namespace

// Returns a back end even where no compositor runs; the lack of one shows as a failed Status from
// Read or Apply.
std::unique_ptr<BackEnd> MakeLayerShellBackEnd(std::string display) {
    return std::make_unique<LayerShellImpl>(std::move(display));
}

}  // namespace murello::linuxdesktop
