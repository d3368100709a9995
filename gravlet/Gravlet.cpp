// The seven C functions over one lazy object: the header is read at once, the pixels only when Save
// needs them, at the size Stretch asked for.
#include "gravlet/gravlet.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "gravlet/Bitmap.h"
#include "gravlet/BmpRowsFile.h"
#include "gravlet/Decoder.h"
#include "gravlet/RowPipe.h"
#include "gravlet/Rows.h"

namespace gravlet {
namespace {

// The stored window behind a window of the picture as shown.
Window ToStored(const Window& shown, int orientation, int storedWidth, int storedHeight) {
    const Point a = StoredPoint(orientation, storedWidth, storedHeight, shown.left, shown.top);
    const Point b = StoredPoint(orientation, storedWidth, storedHeight, shown.left + shown.width - 1,
                                shown.top + shown.height - 1);
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    return {left, top, std::max(a.x, b.x) - left + 1, std::max(a.y, b.y) - top + 1};
}

bool SameWindow(const Window& a, const Window& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

struct ImageObject {
    std::unique_ptr<Decoder> decoder;
    int width = 0;  // as shown, after orientation
    int height = 0;
    int targetWidth = 0;  // 0: the size of the part kept
    int targetHeight = 0;
    std::optional<Window> crop;    // the part kept, as shown; none: the whole picture
    std::optional<Bitmap> result;  // the last bitmap made and kept, for a second Save of the same request
    std::optional<Window> resultCrop;

    // The bitmap for the size asked, made once: decoded at the smallest size the codec offers that
    // still covers it (for a part, only that part, at the smallest size that covers the size asked),
    // resampled row by row as the decoder
    // hands the rows over, and only then turned by the EXIF orientation (on the small result, not the
    // big decode).
    // tap: told of the result's rows as they are made, instead of keeping the result; only when they
    // need no turning afterwards (see Streams). Then a pointer to an empty bitmap on success.
    const Bitmap* Render(RowTap* tap = nullptr) {
        const auto [wantW, wantH] = Wanted();
        if (Made()) {
            return &*result;
        }
        result.reset();
        const int orientation = decoder->Orientation();
        // The target in stored axes; the codec is asked for no more than the picture itself.
        const int storedW = SwapsAxes(orientation) ? wantH : wantW;
        const int storedH = SwapsAxes(orientation) ? wantW : wantH;
        Bitmap made;
        {
            Resampler resampler(storedW, storedH);
            if (orientation == 1 && tap != nullptr) {
                resampler.Tap(tap, false);
            }
            RowPipe pipe(resampler);
            const bool decoded =
                crop ? decoder->DecodeWindowScaled(
                           ToStored(*crop, orientation, decoder->StoredWidth(), decoder->StoredHeight()),
                           storedW, storedH, pipe)
                     : decoder->Decode(std::min(storedW, decoder->StoredWidth()),
                                       std::min(storedH, decoder->StoredHeight()), pipe);
            pipe.Close();
            if (!decoded || !resampler.Finish(made)) {
                return nullptr;
            }
        }
        made = Orient(std::move(made), orientation);
        if (made.width != wantW || made.height != wantH) {
            return nullptr;
        }
        if (made.bgr.empty()) {  // handed to the tap row by row
            static const Bitmap streamed;
            return &streamed;
        }
        result = std::move(made);
        resultCrop = crop;
        return &*result;
    }

    // The size of the bitmap asked for, as shown.
    std::pair<int, int> Wanted() const {
        const Window part = crop.value_or(Window{0, 0, width, height});
        return {targetWidth > 0 ? targetWidth : part.width, targetHeight > 0 ? targetHeight : part.height};
    }
    // Whether the bitmap asked for is the one made last.
    bool Made() const {
        const auto [wantW, wantH] = Wanted();
        return result && result->width == wantW && result->height == wantH &&
               resultCrop.has_value() == crop.has_value() && (!crop || SameWindow(*resultCrop, *crop));
    }
    // Whether a Render would hand a tap its rows: the bitmap still to be made, and no turning after it.
    bool Streams() const { return !Made() && decoder->Orientation() == 1; }
};

ImageObject* From(void* image) {
    return static_cast<ImageObject*>(image);
}

}  // namespace
}  // namespace gravlet

using gravlet::From;

extern "C" {

void* InitImageObject(const char* path, void* /*deviceContext*/, int /*a*/, int /*b*/) {
    try {
        auto decoder = gravlet::OpenDecoder(path);
        if (!decoder) {
            return nullptr;
        }
        auto object = std::make_unique<gravlet::ImageObject>();
        const bool swap = gravlet::SwapsAxes(decoder->Orientation());
        object->width = swap ? decoder->StoredHeight() : decoder->StoredWidth();
        object->height = swap ? decoder->StoredWidth() : decoder->StoredHeight();
        object->decoder = std::move(decoder);
        return object.release();  // owned by the caller until DeleteImageObject
    } catch (...) {
        return nullptr;
    }
}

int ChangeImageFormat(void* image, int bitsPerPixel) {
    // Pixels are always made as 24-bit BGR; no other depth is offered.
    return (From(image) != nullptr && bitsPerPixel == 24) ? 0 : 1;
}

int GetWidth(void* image) {
    return From(image) != nullptr ? From(image)->width : 0;
}

int GetHeight(void* image) {
    return From(image) != nullptr ? From(image)->height : 0;
}

int Stretch(void* image, int width, int height) {
    gravlet::ImageObject* object = From(image);
    if (object == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > gravlet::kMaxBitmapPixels) {
        return 1;
    }
    object->targetWidth = width;
    object->targetHeight = height;
    return 0;
}

int Crop(void* image, int left, int top, int width, int height) {
    gravlet::ImageObject* object = From(image);
    if (object == nullptr || left < 0 || top < 0 || width <= 0 || height <= 0 ||
        left > object->width - width || top > object->height - height ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > gravlet::kMaxBitmapPixels) {
        return 1;
    }
    if (left == 0 && top == 0 && width == object->width && height == object->height) {
        object->crop.reset();  // the whole picture: decoded as if no part had been asked
    } else {
        object->crop = gravlet::Window{left, top, width, height};
    }
    return 0;
}

int Save(void* image, const char* path, int format) {
    gravlet::ImageObject* object = From(image);
    if (object == nullptr || path == nullptr || format != -1) {
        return 1;
    }
    try {
        if (object->Streams()) {
            // The file is written as the rows are made, on the resampling thread, while the decoder
            // still works: the write costs the change nothing but its last rows.
            const auto [w, h] = object->Wanted();
            gravlet::BmpRowsFile file(path, w, h);
            if (file.IsOpen()) {
                return object->Render(&file) != nullptr && file.Finish() ? 0 : 1;
            }
        }
        const gravlet::Bitmap* bitmap = object->Render();
        return (bitmap != nullptr && gravlet::WriteBmp(*bitmap, path)) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

void DeleteImageObject(void* image) {
    std::unique_ptr<gravlet::ImageObject> owned(From(image));
}

}  // extern "C"
