// The seven C functions over one lazy object: the header is read at once, the pixels only when Save
// needs them, at the size Stretch asked for.
#include "gravlet/gravlet.h"

#include <memory>
#include <optional>

#include "gravlet/Bitmap.h"
#include "gravlet/Decoder.h"

namespace gravlet {
namespace {

struct ImageObject {
    std::unique_ptr<Decoder> decoder;
    int width = 0;  // as shown, after orientation
    int height = 0;
    int targetWidth = 0;  // 0: the picture's own size
    int targetHeight = 0;
    std::optional<Bitmap> result;  // the last bitmap made, kept for a second Save of the same size

    bool Render(Bitmap& out) {
        const int wantW = targetWidth > 0 ? targetWidth : width;
        const int wantH = targetHeight > 0 ? targetHeight : height;
        if (result && result->width == wantW && result->height == wantH) {
            out = *result;
            return true;
        }
        const int orientation = decoder->Orientation();
        // Ask the codec for at least the target in stored axes; never more than the picture itself.
        const int storedW = SwapsAxes(orientation) ? wantH : wantW;
        const int storedH = SwapsAxes(orientation) ? wantW : wantH;
        Bitmap decoded;
        if (!decoder->Decode(std::min(storedW, decoder->StoredWidth()),
                             std::min(storedH, decoder->StoredHeight()), decoded)) {
            return false;
        }
        decoded = Orient(std::move(decoded), orientation);
        if (decoded.width <= 0 || !Resample(decoded, wantW, wantH, out)) {
            return false;
        }
        result = out;
        return true;
    }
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

int Save(void* image, const char* path, int format) {
    gravlet::ImageObject* object = From(image);
    if (object == nullptr || path == nullptr || format != -1) {
        return 1;
    }
    try {
        gravlet::Bitmap bitmap;
        if (!object->Render(bitmap)) {
            return 1;
        }
        return gravlet::WriteBmp(bitmap, path) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

void DeleteImageObject(void* image) {
    std::unique_ptr<gravlet::ImageObject> owned(From(image));
}

}  // extern "C"
