#include "platform/linux/desktop/X11RootBackEnd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include <xcb/randr.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MURELLO_X86_SHUFFLE 1
#endif

#include "platform/linux/base/EnvLookup.h"
#include "platform/linux/desktop/BmpReader.h"
#include "platform/linux/desktop/MappedBmp.h"
#include "platform/linux/desktop/XcbHandles.h"
#include "ports/AtomicFile.h"

namespace murello::linuxdesktop {

namespace {

// Holds "id@mark" for a foreign pixmap, or "0" when there was none to back up; RestorablePixmap
// parses it.
constexpr const char* kExtraName = "x11.root-pixmap";
// The user's root picture as pixels: the pixmap dies with the X server, the copy lasts into later sessions.
constexpr const char* kPictureExtraName = "x11.root-picture";
// The name is fixed, so a later backup replaces the earlier copy.
constexpr const char* kPictureFile = "x11-root.bmp";

struct Atoms {
    xcb_atom_t rootPmap = XCB_ATOM_NONE;
    xcb_atom_t esetroot = XCB_ATOM_NONE;
    xcb_atom_t ownPmap = XCB_ATOM_NONE;  // the pixmap we made and its pixels' mark, so we know ours
    xcb_atom_t ownPath = XCB_ATOM_NONE;
    xcb_atom_t ownTile = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t server = XCB_ATOM_NONE;  // a mark of this server's lifetime, so an old id is not trusted
};

// All asked at once and then answered: one round trip to the server instead of seven.
Atoms InternAtoms(xcb_connection_t* c) {
    constexpr std::array<std::string_view, 7> names = {
        "_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_MURELLO_PMAP_ID", "_MURELLO_WALLPAPER",
        "_MURELLO_TILE", "UTF8_STRING",      "_MURELLO_SERVER"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    }
    std::array<xcb_atom_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

// Asks for one 32-bit unit. A property that is missing or has another type or format gives 0,
// which the callers read as no pixmap.
std::uint32_t PixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
    XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4) {
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    }
    return 0;
}

// The length is counted in 4-byte units, so at most 262144 bytes are read and longer text is cut.
// A missing property has format 0 and gives an empty string.
std::string TextProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom, xcb_atom_t type) {
    XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, type, 0, 1 << 16), nullptr));
    if (!r || r->format != 8) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// The request fails for an id that names no drawable. Its error goes to the reply call and not to
// the event queue, so a dead id does not make a later Synced fail.
bool PixmapAlive(xcb_connection_t* c, std::uint32_t pixmap) {
    XcbReply<xcb_get_geometry_reply_t> r(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    return r != nullptr;
}

// A mark of a pixmap's pixels (its middle row). Setters' pixmaps are mostly the first id of a new
// connection, which the server hands out again once the client that had it ends: an id alone does not tell
// our pixmap from the one that replaced it. Never 0 for a pixmap that exists.
std::uint32_t PixelMark(xcb_connection_t* c, std::uint32_t pixmap) {
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    if (!g || g->width == 0 || g->height == 0) {
        return 0;
    }
    XcbReply<xcb_get_image_reply_t> r(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0,
                                          static_cast<std::int16_t>(g->height / 2), g->width, 1, ~0u),
                            nullptr));
    if (!r) {
        return 0;
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a
    const std::uint8_t* data = xcb_get_image_data(r.get());
    for (int i = 0; i < xcb_get_image_data_length(r.get()); ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash | 1u;
}

// The pixmap on show when it is the one we made, else 0.
std::uint32_t OwnShown(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    const std::uint32_t shown = PixmapProperty(c, root, atoms.rootPmap);
    XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atoms.ownPmap, XCB_ATOM_CARDINAL, 0, 2), nullptr));
    if (shown == 0 || !r || r->format != 32 || xcb_get_property_value_length(r.get()) != 8) {
        return 0;
    }
    const auto* own = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return own[0] == shown && own[1] == PixelMark(c, shown) ? shown : 0;
}

// The pixmap that _XROOTPMAP_ID and ESETROOT_PMAP_ID both name, alive: by the setters' convention its
// maker retained it for whoever shows the next picture to end. 0 when they differ or name nothing alive.
std::uint32_t RetiredPixmap(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    const std::uint32_t shown = PixmapProperty(c, root, atoms.rootPmap);
    if (shown == 0 || shown != PixmapProperty(c, root, atoms.esetroot) || !PixmapAlive(c, shown)) {
        return 0;
    }
    return shown;
}

// Round trip: true when every request sent so far went through without an error event.
bool Synced(xcb_connection_t* c) {
    XcbReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    bool ok = r != nullptr;
    while (const XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
        if (e->response_type == 0) {
            ok = false;
        }
    }
    return ok && xcb_connection_has_error(c) == 0;
}

// The colour masks are in the visual, but the screen gives only its id, so the visuals of each
// depth are searched for it.
xcb_visualtype_t* RootVisual(xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                return v.data;
            }
        }
    }
    return nullptr;
}

// A monitor's rectangle within the root window.
struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Area&) const = default;
};

// Right and bottom are exclusive: a monitor from 1920 to 3840 is 1920 wide.
Area AreaOf(const Rect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A picture is placed within each monitor, never across a seam.
std::vector<Area> MonitorAreas(xcb_connection_t* c, const xcb_screen_t* screen) {
    std::vector<Area> areas;
    for (const Rect& r : X11Monitors(c, screen)) {
        areas.push_back(AreaOf(r));
    }
    return areas;
}

// One picture in one monitor's rectangle.
struct Placed {
    PixelRows image;
    Area area;
};

#ifdef MURELLO_X86_SHUFFLE
// Four pixels at a time through one byte shuffle; the pixels left over are the caller's. Reads 16 bytes
// for every 12 it uses, so it stops while six pixels are left.
__attribute__((target("ssse3"))) std::uint32_t ShuffleRow(const std::array<std::uint8_t, 16>& order,
                                                          const std::uint8_t* src, std::uint32_t width,
                                                          std::uint8_t* out) {
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(order.data()));
    std::uint32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + std::size_t{x} * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t{x} * 4), _mm_shuffle_epi8(in, mask));
    }
    return x;
}
#endif

// Converts RGB rows into the server's own ZPixmap layout for the root depth.
class PixelPacker {
  public:
    bool Init(xcb_connection_t* c, xcb_screen_t* screen, std::string& error) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        visual_ = RootVisual(screen);
        if (visual_ == nullptr || visual_->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
            error = "the root visual is not true colour";
            return false;
        }
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
            if (f.data->depth == screen->root_depth) {
                bpp_ = f.data->bits_per_pixel;
                pad_ = f.data->scanline_pad;
            }
        }
        if (bpp_ != 16 && bpp_ != 24 && bpp_ != 32) {
            error = "unsupported pixel size " + std::to_string(bpp_);
            return false;
        }
        msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        bytes_ = bpp_ / 8;
        for (std::uint32_t b = 0; b < bytes_; ++b) {
            byteShift_[b] = msbFirst_ ? (bytes_ - 1 - b) * 8 : b * 8;
        }
        for (std::uint32_t v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            red_[v] = Channel(value, visual_->red_mask);
            green_[v] = Channel(value, visual_->green_mask);
            blue_[v] = Channel(value, visual_->blue_mask);
        }
        // The usual 24/32-bit layout: every channel a whole byte of the pixel, copied as it is.
        const auto byteOf = [this](std::uint32_t mask) {
            for (std::uint32_t b = 0; b < bytes_; ++b) {
                if (mask == 0xffu << byteShift_[b]) {
                    return static_cast<int>(b);
                }
            }
            return -1;
        };
        byteLayout_ = bpp_ >= 24;
        const std::uint32_t masks[3] = {visual_->red_mask, visual_->green_mask, visual_->blue_mask};
        for (int ch = 0; ch < 3 && byteLayout_; ++ch) {
            channelByte_[ch] = byteOf(masks[ch]);
            byteLayout_ = channelByte_[ch] >= 0;
        }
        if (byteLayout_ && bytes_ == 4) {
            // Where each byte of four packed pixels comes from, for either order of the source (0x80:
            // the byte no channel uses, left zero).
            for (int bgr = 0; bgr < 2; ++bgr) {
                auto& order = shuffle_[bgr];
                order.fill(0x80);
                for (std::uint8_t px = 0; px < 4; ++px) {
                    order[px * 4 + channelByte_[0]] = static_cast<std::uint8_t>(px * 3 + (bgr != 0 ? 2 : 0));
                    order[px * 4 + channelByte_[1]] = static_cast<std::uint8_t>(px * 3 + 1);
                    order[px * 4 + channelByte_[2]] = static_cast<std::uint8_t>(px * 3 + (bgr != 0 ? 0 : 2));
                }
            }
#ifdef MURELLO_X86_SHUFFLE
            shuffled_ = __builtin_cpu_supports("ssse3") != 0;
#endif
        }
        return true;
    }

    // Rounds a row up to whole scanline units. Five pixels of 24 bits make 120 bits, which a pad
    // of 32 turns into 128 bits, or 16 bytes.
    std::uint32_t Stride(std::uint32_t width) const {
        const std::uint32_t bits = width * bpp_;
        return (bits + pad_ - 1) / pad_ * pad_ / 8;
    }

    // src: width pixels of 3 bytes, blue first when bgr (a bitmap file's row), else red first.
    void PackRow(const std::uint8_t* src, bool bgr, std::uint32_t width, std::uint8_t* out) const {
        if (byteLayout_ && bytes_ == 4) {
            PackWords(src, bgr, width, out);
            return;
        }
        const int red = bgr ? 2 : 0;
        const int blue = bgr ? 0 : 2;
        if (byteLayout_) {
            for (std::uint32_t x = 0; x < width; ++x, src += 3, out += 3) {
                out[channelByte_[0]] = src[red];
                out[channelByte_[1]] = src[1];
                out[channelByte_[2]] = src[blue];
            }
            return;
        }
        for (std::uint32_t x = 0; x < width; ++x, src += 3, out += bytes_) {
            const std::uint32_t pixel = red_[src[red]] | green_[src[1]] | blue_[src[blue]];
            for (std::uint32_t b = 0; b < bytes_; ++b) {
                out[b] = static_cast<std::uint8_t>(pixel >> byteShift_[b]);
            }
        }
    }

    // The inverse of PackRow, used when a foreign pixmap is copied. Bytes after the last pixel of
    // a row are padding and are not looked at.
    void UnpackRow(const std::uint8_t* in, std::uint32_t width, std::uint8_t* rgb) const {
        const std::uint32_t bytes = bpp_ / 8;
        for (std::uint32_t x = 0; x < width; ++x, in += bytes, rgb += 3) {
            std::uint32_t pixel = 0;
            for (std::uint32_t b = 0; b < bytes; ++b) {
                const std::uint32_t shift = msbFirst_ ? (bytes - 1 - b) * 8 : b * 8;
                pixel |= static_cast<std::uint32_t>(in[b]) << shift;
            }
            rgb[0] = Value(pixel, visual_->red_mask);
            rgb[1] = Value(pixel, visual_->green_mask);
            rgb[2] = Value(pixel, visual_->blue_mask);
        }
    }

  private:
    // The usual layout, each channel a whole byte of a 32-bit pixel: a shuffle of the row's bytes.
    void PackWords(const std::uint8_t* src, bool bgr, std::uint32_t width, std::uint8_t* out) const {
        std::uint32_t x = 0;
#ifdef MURELLO_X86_SHUFFLE
        if (shuffled_) {
            x = ShuffleRow(shuffle_[bgr ? 1 : 0], src, width, out);
        }
#endif
        const auto shift = [](int byte) {
            return static_cast<unsigned>(std::endian::native == std::endian::little ? byte * 8
                                                                                    : (3 - byte) * 8);
        };
        const unsigned sr = shift(channelByte_[0]);
        const unsigned sg = shift(channelByte_[1]);
        const unsigned sb = shift(channelByte_[2]);
        const int r = bgr ? 2 : 0;
        const int b = bgr ? 0 : 2;
        for (; x < width; ++x) {
            const std::uint8_t* p = src + std::size_t{x} * 3;
            const std::uint32_t pixel =
                std::uint32_t{p[r]} << sr | std::uint32_t{p[1]} << sg | std::uint32_t{p[b]} << sb;
            std::memcpy(out + std::size_t{x} * 4, &pixel, 4);
        }
    }

    static std::uint8_t Value(std::uint32_t pixel, std::uint32_t mask) {
        if (mask == 0) {
            return 0;
        }
        const int bits = std::popcount(mask);
        // Moves the channel down to bit 0: with mask 0xf800 the shift is 11 and v lies between 0
        // and 31.
        std::uint32_t v = (pixel & mask) >> std::countr_zero(mask);
        if (bits >= 8) {
            return static_cast<std::uint8_t>(v >> (bits - 8));
        }
        // Repeat the high bits into the low ones, so full intensity stays 255.
        std::uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += bits) {
            out = out << bits | v;
        }
        // Drops the surplus of the last repeat. Five bits are repeated to ten, so two are dropped:
        // 16 becomes 528 and then 132, while 31 becomes 1023 and then 255.
        return static_cast<std::uint8_t>(out >> (((8 + bits - 1) / bits) * bits - 8));
    }

    // A mask narrower than 8 bits keeps the high bits of the value: 200 with mask 0xf800 becomes
    // 25, moved up by 11. A wider one gets zeros in its low bits.
    static std::uint32_t Channel(std::uint8_t value, std::uint32_t mask) {
        if (mask == 0) {
            return 0;
        }
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        const std::uint32_t scaled = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8)
                                               : static_cast<std::uint32_t>(value) >> (8 - bits);
        return (scaled << shift) & mask;
    }

    xcb_visualtype_t* visual_ = nullptr;
    std::uint32_t bpp_ = 0;
    std::uint32_t bytes_ = 0;
    std::array<std::uint32_t, 4> byteShift_{};
    std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
    bool byteLayout_ = false;
    std::array<int, 3> channelByte_{};
    std::array<std::array<std::uint8_t, 16>, 2> shuffle_{};  // red first, blue first
    bool shuffled_ = false;
    std::uint32_t pad_ = 32;
    bool msbFirst_ = false;
};

// Sends the part of the image from (sx, sy), w x h, to (dx, dy) in rows that fit the request limit.
void PutImage(xcb_connection_t* c, xcb_drawable_t target, xcb_gcontext_t gc, std::uint8_t depth,
              const PixelPacker& packer, const PixelRows& image, std::int32_t sx, std::int32_t sy,
              std::uint32_t w, std::uint32_t h, std::int16_t dx, std::int16_t dy) {
    if (w == 0 || h == 0) {
        return;
    }
    const std::uint32_t stride = packer.Stride(w);
    const auto source = [&image, sx, sy](std::uint32_t row) {
        return image.Row(sy + static_cast<std::int32_t>(row)) +
               std::size_t{static_cast<std::uint32_t>(sx)} * 3;
    };
    // Bands of about a megabyte rather than the largest request the server takes (16 MB): the server
    // copies one band into the pixmap while the next is packed (1080p: 3 ms against 4-5).
    const std::uint64_t maxBytes = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(xcb_get_maximum_request_length(c)) * 4 - 64, std::uint64_t{1} << 20);
    const std::uint32_t rowsPerRequest =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(h, maxBytes / stride)));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride) * rowsPerRequest);
    for (std::uint32_t row = 0; row < h; row += rowsPerRequest) {
        const std::uint32_t rows = std::min(rowsPerRequest, h - row);
        for (std::uint32_t r = 0; r < rows; ++r) {
            packer.PackRow(source(row + r), image.bgr, w,
                           buffer.data() + static_cast<std::size_t>(r) * stride);
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(rows), dx, static_cast<std::int16_t>(dy + row), 0, depth,
                      stride * rows, buffer.data());
    }
}

// The pixmap's pixels, read in strips so that a large one needs no single huge reply.
bool ReadPixmap(xcb_connection_t* c, xcb_screen_t* screen, std::uint32_t pixmap, RgbImage& out) {
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    // PixelPacker knows only the layout of the root depth, so a pixmap of another depth is
    // refused.
    if (!g || g->depth != screen->root_depth || g->width == 0 || g->height == 0) {
        return false;
    }
    PixelPacker packer;
    std::string error;
    if (!packer.Init(c, screen, error)) {
        return false;
    }
    const std::uint32_t w = g->width;
    const std::uint32_t h = g->height;
    const std::uint32_t stride = packer.Stride(w);
    // About 4 MiB per reply: at a stride of 7680 bytes that is 546 rows, so a pixmap of 1080 rows
    // takes two replies, the second with 534.
    const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, (4u << 20) / stride);
    out.width = static_cast<std::int32_t>(w);
    out.height = static_cast<std::int32_t>(h);
    out.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (std::uint32_t y = 0; y < h; y += rowsPerStrip) {
        const std::uint32_t rows = std::min(rowsPerStrip, h - y);
        XcbReply<xcb_get_image_reply_t> r(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(rows), ~0u),
            nullptr));
        // UnpackRow trusts the stride and the row count, so a reply shorter than both demand would
        // be read past its end.
        if (!r || static_cast<std::uint64_t>(xcb_get_image_data_length(r.get())) <
                      static_cast<std::uint64_t>(stride) * rows) {
            return false;
        }
        const std::uint8_t* data = xcb_get_image_data(r.get());
        for (std::uint32_t row = 0; row < rows; ++row) {
            packer.UnpackRow(data + static_cast<std::size_t>(row) * stride, w,
                             out.rgb.data() + (static_cast<std::size_t>(y + row) * w) * 3);
        }
    }
    return true;
}

// The mark of this server's lifetime on its root window, made on first use.
std::string ServerMark(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom, bool create) {
    // Root properties end with the server, so a saved mark that no longer matches shows that the
    // id beside it came from an earlier server, where the same number could name a different
    // pixmap. With create false a missing mark gives an empty string and the root is left as it
    // is.
    std::string mark = TextProperty(c, root, atom, XCB_ATOM_STRING);
    if (mark.empty() && create) {
        std::random_device random;
        const std::uint64_t n = static_cast<std::uint64_t>(random()) << 32 | random();
        mark = std::to_string(n);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(mark.size()), mark.data());
    }
    return mark;
}

class X11RootBackEnd final : public BackEnd {
  public:
    X11RootBackEnd(std::string display, std::string keepFolder)
        : display_(std::move(display)), keepFolder_(std::move(keepFolder)) {}

    std::string_view Name() const override { return "x11"; }

    Status Read(DesktopState& out) override {
        Session s;
        if (Status st = Connect(s); !st) {
            return st;
        }
        out.tile = "0";
        if (OwnShown(s.c.get(), s.root, s.atoms) != 0) {
            out.wallpaper = TextProperty(s.c.get(), s.root, s.atoms.ownPath, s.atoms.utf8);
            out.tile = TextProperty(s.c.get(), s.root, s.atoms.ownTile, XCB_ATOM_STRING) == "1" ? "1" : "0";
        }
        out.style = DwordValue(0);
        return Status::Ok();
    }

    Status ReadExtras(Extras& out) override {
        Session s;
        if (Status st = Connect(s); !st) {
            return st;
        }
        xcb_connection_t* c = s.c.get();
        const std::uint32_t shown = PixmapProperty(c, s.root, s.atoms.rootPmap);
        const std::uint32_t own = OwnShown(c, s.root, s.atoms);
        std::string pixmap = "0";
        std::string picture;
        // Somebody else's pixmap outlives us (its maker retained it): a restore in this server can show it
        // again, and one in a later server its pixels.
        if (shown != 0 && shown != own && PixmapAlive(c, shown)) {
            pixmap = std::to_string(shown) + "@" + ServerMark(c, s.root, s.atoms.server, true);
            picture = KeepPicture(s, shown);
        }
        out.push_back({kExtraName, pixmap});
        out.push_back({kPictureExtraName, picture});
        // A pixmap that died while it was read only leaves its copy out; a lost connection fails.
        Synced(c);
        return xcb_connection_has_error(c) == 0 ? Status::Ok()
                                                : Status::Fail(BackEndError::NotAvailable, "no X display");
    }

    std::vector<std::string> ExtraNames() const override { return {kExtraName, kPictureExtraName}; }

    Status Apply(const DesktopState& state, const Extras& overrides) override {
        Session s;
        if (Status st = Connect(s); !st) {
            return st;
        }
        RgbImage image;
        std::string error;
        if (state.wallpaper.empty()) {
            // The user's own picture again, in a pixmap of our own that counts as theirs, not ours: made
            // anew from the pixels kept at the backup, else copied from theirs while it lives (its id may
            // have gone to another setter's pixmap since: the kept pixels come first).
            const std::string* kept = FindExtra(overrides, kPictureExtraName);
            if (kept != nullptr && !kept->empty() && ReadBmpFile(*kept, image, error)) {
                return ShowImage(s, RowsOf(image), false, nullptr);
            }
            const std::uint32_t own = OwnShown(s.c.get(), s.root, s.atoms);
            if (const std::uint32_t other = RestorablePixmap(s, overrides, own); other != 0) {
                return ShowCopy(s, other);
            }
            return ShowBlack(s);
        } else if (!state.monitors.empty()) {
            // Each monitor's own picture, clipped to the root; one that cannot be read leaves its
            // monitor black.
            std::vector<MappedBmp> images(state.monitors.size());
            std::vector<Placed> placed;
            for (std::size_t i = 0; i < state.monitors.size(); ++i) {
                const Rect& r = state.monitors[i].area;
                const Rect clipped{std::max(0, r.left), std::max(0, r.top),
                                   std::min<std::int32_t>(s.screen->width_in_pixels, r.right),
                                   std::min<std::int32_t>(s.screen->height_in_pixels, r.bottom)};
                if (clipped.right > clipped.left && clipped.bottom > clipped.top &&
                    images[i].Open(state.monitors[i].path, error)) {
                    placed.push_back({images[i].Rows(), AreaOf(clipped)});
                }
            }
            if (placed.empty()) {
                return Status::Fail(BackEndError::BadPicture, error);
            }
            return ShowImage(s, placed.front().image, state.Tiled(), &state.wallpaper, &placed);
        }
        // The bitmap just written, read where it lies: our bitmaps are written whole and renamed into
        // place, never rewritten under a reader.
        MappedBmp bitmap;
        if (!bitmap.Open(state.wallpaper, error)) {
            return Status::Fail(BackEndError::BadPicture, error);
        }
        return ShowImage(s, bitmap.Rows(), state.Tiled(), &state.wallpaper);
    }

  private:
    // Lives for one call. screen points into the connection's setup data and is valid only while c
    // is open.
    struct Session {
        XcbConnection c;
        xcb_screen_t* screen = nullptr;
        xcb_window_t root = 0;
        Atoms atoms;
    };

    // Fills the fields in the order they depend on each other; after a failure the later ones are
    // unset, so the callers return at once.
    Status Connect(Session& s) const {
        int number = 0;
        s.c = ConnectXcb(display_, number);
        if (!s.c) {
            return Status::Fail(BackEndError::NotAvailable, "no X display");
        }
        s.screen = ScreenOf(s.c.get(), number);
        if (s.screen == nullptr) {
            return Status::Fail(BackEndError::NotAvailable, "no X screen");
        }
        s.root = s.screen->root;
        s.atoms = InternAtoms(s.c.get());
        return Status::Ok();
    }

    // The backed-up pixmap while it lives in the server that it was backed up in ("id@mark"; a bare id,
    // from before the mark, is taken as it is).
    static std::uint32_t RestorablePixmap(Session& s, const Extras& overrides, std::uint32_t own) {
        const std::string* text = FindExtra(overrides, kExtraName);
        if (text == nullptr || text->empty()) {
            return 0;
        }
        char* end = nullptr;
        // For "4194305@77" id is 4194305 and end stops at the "@". The "0" that ReadExtras writes
        // means no pixmap. An id equal to own is refused because the caller goes on to free that
        // pixmap.
        const unsigned long id = std::strtoul(text->c_str(), &end, 10);
        if (end == nullptr || id == 0 || id > 0xffffffffUL || id == own) {
            return 0;
        }
        if (*end == '@') {
            if (std::string_view(end + 1) != ServerMark(s.c.get(), s.root, s.atoms.server, false)) {
                return 0;
            }
        } else if (*end != '\0') {
            return 0;
        }
        // A matching mark proves only that the server is the same; the pixmap's maker may have
        // freed it since.
        return PixmapAlive(s.c.get(), static_cast<std::uint32_t>(id)) ? static_cast<std::uint32_t>(id) : 0;
    }

    // Nothing to give back: the plain black root, naming no pixmap; the one shown before ended as the
    // convention asks.
    static Status ShowBlack(Session& s) {
        xcb_connection_t* c = s.c.get();
        xcb_grab_server(c);
        const std::uint32_t black = s.screen->black_pixel;
        xcb_change_window_attributes(c, s.root, XCB_CW_BACK_PIXEL, &black);
        xcb_clear_area(c, 0, s.root, 0, 0, 0, 0);
        if (const std::uint32_t retired = RetiredPixmap(c, s.root, s.atoms); retired != 0) {
            xcb_kill_client(c, retired);
        }
        for (xcb_atom_t a :
             {s.atoms.rootPmap, s.atoms.esetroot, s.atoms.ownPmap, s.atoms.ownPath, s.atoms.ownTile}) {
            xcb_delete_property(c, s.root, a);
        }
        xcb_ungrab_server(c);
        return Synced(c) ? Status::Ok()
                         : Status::Fail(BackEndError::Failed, "the X server refused a request");
    }

    // Writes the pixmap's pixels to the data folder; the path, or empty when they could not be kept.
    std::string KeepPicture(Session& s, std::uint32_t pixmap) const {
        RgbImage image;
        if (keepFolder_.empty() || !ReadPixmap(s.c.get(), s.screen, pixmap, image)) {
            return {};
        }
        std::error_code ec;
        std::filesystem::create_directories(keepFolder_, ec);
        const std::string path = (std::filesystem::path(keepFolder_) / kPictureFile).string();
        return WriteFileAtomically(path, EncodeBmp(image), {AtomicFlush::ContentsAndName, 0600})
                   ? path
                   : std::string();
    }

    // One root picture: a pixmap on a connection of its own, whose resources the server keeps after it
    // closes (RetainPermanent), so that the next setter can end it, and only it, by the pixmap's id.
    struct Picture {
        XcbConnection c;
        xcb_screen_t* screen = nullptr;
        xcb_pixmap_t pixmap = 0;
    };

    Status NewPicture(Picture& p, std::uint16_t width, std::uint16_t height) const {
        int number = 0;
        p.c = ConnectXcb(display_, number);
        if (!p.c) {
            return Status::Fail(BackEndError::NotAvailable, "no X display");
        }
        p.screen = ScreenOf(p.c.get(), number);
        if (p.screen == nullptr) {
            return Status::Fail(BackEndError::NotAvailable, "no X screen");
        }
        p.pixmap = xcb_generate_id(p.c.get());
        xcb_create_pixmap(p.c.get(), p.screen->root_depth, p.pixmap, p.screen->root, width, height);
        return Status::Ok();
    }

    // Shows the drawn picture and announces it, ending the previous one as the convention asks. ownPath:
    // the picture of ours it shows; null for the user's own picture. The properties never name a pixmap
    // that is gone: when this one cannot be kept they are removed.
    static Status Publish(Session& s, Picture& p, const std::string* ownPath, bool tiled) {
        xcb_connection_t* c = p.c.get();
        const xcb_window_t root = p.screen->root;
        // A picture the server could not make leaves the root as it was.
        if (!Synced(c)) {
            return Status::Fail(BackEndError::Failed, "the X server refused the root pixmap");
        }
        const std::uint32_t own[] = {p.pixmap, PixelMark(c, p.pixmap)};
        // No other setter comes between reading the old pixmap and naming the new one.
        xcb_grab_server(c);
        if (const std::uint32_t retired = RetiredPixmap(c, root, s.atoms); retired != 0) {
            xcb_kill_client(c, retired);
        }
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &p.pixmap);
        xcb_clear_area(c, 0, root, 0, 0, 0, 0);
        for (xcb_atom_t a : {s.atoms.rootPmap, s.atoms.esetroot}) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, a, XCB_ATOM_PIXMAP, 32, 1, &p.pixmap);
        }
        if (ownPath != nullptr) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, s.atoms.ownPmap, XCB_ATOM_CARDINAL, 32, 2,
                                own);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, s.atoms.ownPath, s.atoms.utf8, 8,
                                static_cast<std::uint32_t>(ownPath->size()), ownPath->data());
            const char tile = tiled ? '1' : '0';
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, s.atoms.ownTile, XCB_ATOM_STRING, 8, 1,
                                &tile);
        } else {
            for (xcb_atom_t a : {s.atoms.ownPmap, s.atoms.ownPath, s.atoms.ownTile}) {
                xcb_delete_property(c, root, a);
            }
        }
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        xcb_ungrab_server(c);
        if (Synced(c)) {
            return Status::Ok();
        }
        // The pixmap goes with its connection; so do the properties that name it.
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_DESTROY_ALL);
        xcb_flush(c);
        const std::uint32_t gone = p.pixmap;
        p.c.reset();
        xcb_delete_property(s.c.get(), s.root, s.atoms.ownPmap);
        for (xcb_atom_t a : {s.atoms.rootPmap, s.atoms.esetroot}) {
            if (PixmapProperty(s.c.get(), s.root, a) == gone) {
                xcb_delete_property(s.c.get(), s.root, a);
            }
        }
        Synced(s.c.get());
        return Status::Fail(BackEndError::Failed, "the X server refused the root pixmap");
    }

    // The user's pixmap that still lives, shown through a copy of our own.
    Status ShowCopy(Session& s, std::uint32_t other) const {
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(s.c.get(), xcb_get_geometry(s.c.get(), other), nullptr));
        if (!g || g->depth != s.screen->root_depth || g->width == 0 || g->height == 0) {
            return ShowBlack(s);
        }
        Picture p;
        if (Status st = NewPicture(p, g->width, g->height); !st) {
            return st;
        }
        xcb_gcontext_t gc = xcb_generate_id(p.c.get());
        xcb_create_gc(p.c.get(), gc, p.pixmap, 0, nullptr);
        xcb_copy_area(p.c.get(), other, p.pixmap, gc, 0, 0, 0, 0, g->width, g->height);
        xcb_free_gc(p.c.get(), gc);
        return Publish(s, p, nullptr, false);
    }

    // Shows the image in a new picture. ownPath: the picture of ours it shows; null for the user's own
    // picture, which is placed on the whole root as it was taken from it.
    // perMonitor: each monitor's own picture instead of image in every monitor.
    Status ShowImage(Session& s, const PixelRows& image, bool tiled, const std::string* ownPath,
                     const std::vector<Placed>* perMonitor = nullptr) const {
        Picture picture;
        if (Status st = NewPicture(picture, s.screen->width_in_pixels, s.screen->height_in_pixels); !st) {
            return st;
        }
        xcb_connection_t* const conn = picture.c.get();
        xcb_screen_t* const screen = picture.screen;
        PixelPacker packer;
        std::string error;
        if (!packer.Init(conn, screen, error)) {
            return Status::Fail(BackEndError::Failed, error);
        }
        const std::uint16_t sw = s.screen->width_in_pixels;
        const std::uint16_t sh = s.screen->height_in_pixels;
        const std::uint8_t depth = screen->root_depth;
        const xcb_pixmap_t pixmap = picture.pixmap;
        xcb_gcontext_t gc = xcb_generate_id(conn);
        const std::uint32_t gcValues[] = {screen->black_pixel, screen->black_pixel};
        xcb_create_gc(conn, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, gcValues);
        const xcb_rectangle_t all{0, 0, sw, sh};
        xcb_poly_fill_rectangle(conn, pixmap, gc, 1, &all);

        std::vector<Placed> placed;
        if (perMonitor != nullptr) {
            placed = *perMonitor;
        } else {
            for (const Area& a :
                 ownPath != nullptr ? MonitorAreas(conn, screen) : std::vector<Area>{{0, 0, sw, sh}}) {
                placed.push_back({image, a});
            }
        }
        for (const Placed& p : placed) {
            const Area& a = p.area;
            const auto iw = static_cast<std::uint32_t>(p.image.width);
            const auto ih = static_cast<std::uint32_t>(p.image.height);
            if (tiled) {
                // One copy of the picture in a tile pixmap, repeated by the server from the monitor's top
                // left corner.
                const auto tw = static_cast<std::uint16_t>(std::min<std::uint32_t>(iw, 0x7fff));
                const auto th = static_cast<std::uint16_t>(std::min<std::uint32_t>(ih, 0x7fff));
                xcb_pixmap_t tile = xcb_generate_id(conn);
                xcb_create_pixmap(conn, depth, tile, screen->root, tw, th);
                const std::uint32_t solid[] = {XCB_FILL_STYLE_SOLID};
                xcb_change_gc(conn, gc, XCB_GC_FILL_STYLE, solid);
                PutImage(conn, tile, gc, depth, packer, p.image, 0, 0, tw, th, 0, 0);
                const std::uint32_t tileValues[] = {XCB_FILL_STYLE_TILED, tile,
                                                    static_cast<std::uint32_t>(a.x),
                                                    static_cast<std::uint32_t>(a.y)};
                xcb_change_gc(conn, gc,
                              XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X |
                                  XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                              tileValues);
                const xcb_rectangle_t r{static_cast<std::int16_t>(a.x), static_cast<std::int16_t>(a.y),
                                        static_cast<std::uint16_t>(a.width),
                                        static_cast<std::uint16_t>(a.height)};
                xcb_poly_fill_rectangle(conn, pixmap, gc, 1, &r);
                xcb_free_pixmap(conn, tile);
                continue;
            }
            // Centred in the monitor; only the part inside it is sent.
            const std::int64_t left = a.x + (static_cast<std::int64_t>(a.width) - iw) / 2;
            const std::int64_t top = a.y + (static_cast<std::int64_t>(a.height) - ih) / 2;
            const std::int64_t x0 = std::max<std::int64_t>(a.x, left);
            const std::int64_t y0 = std::max<std::int64_t>(a.y, top);
            const std::int64_t x1 = std::min<std::int64_t>(a.x + a.width, left + iw);
            const std::int64_t y1 = std::min<std::int64_t>(a.y + a.height, top + ih);
            if (x1 > x0 && y1 > y0) {
                PutImage(conn, pixmap, gc, depth, packer, p.image, static_cast<std::int32_t>(x0 - left),
                         static_cast<std::int32_t>(y0 - top), static_cast<std::uint32_t>(x1 - x0),
                         static_cast<std::uint32_t>(y1 - y0), static_cast<std::int16_t>(x0),
                         static_cast<std::int16_t>(y0));
            }
        }
        xcb_free_gc(conn, gc);
        return Publish(s, picture, ownPath, tiled);
    }

    std::string display_;
    std::string keepFolder_;
};

}  // namespace

std::unique_ptr<BackEnd> MakeX11RootBackEnd(std::string display, std::string keepFolder) {
    if (keepFolder.empty()) {
        keepFolder = X11KeepFolder(linuxbase::ProcessEnvironment());
    }
    return std::make_unique<X11RootBackEnd>(std::move(display), std::move(keepFolder));
}

std::string X11KeepFolder(const linuxbase::EnvLookup& env) {
    const std::string data = linuxbase::XdgBaseDir(env, "XDG_DATA_HOME", ".local/share");
    return data.empty() ? std::string() : data + "/Murello";
}

}  // namespace murello::linuxdesktop
