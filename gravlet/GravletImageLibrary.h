/*
 * Passes each call straight to the C function of the same name and returns its result unchanged,
 * keeping no state of its own, so a handle from InitImageObject lives until it is given to
 * DeleteImageObject.
 */
#pragma once
// murello::ImageLibrary over Gravlet's C functions. Whoever includes this links the gravlet library.
#include "gravlet/gravlet.h"
#include "ports/ImageLibrary.h"

namespace murello {

class GravletImageLibrary final : public ImageLibrary {
  public:
    ImageObject InitImageObject(const char* path, void* hdc, int a, int b) override {
        // The leading :: is essential here and below: without it the name would find this member,
        // which would call itself without end.
        return ::InitImageObject(path, hdc, a, b);
    }
    int ChangeImageFormat(ImageObject image, int bitsPerPixel) override {
        return ::ChangeImageFormat(image, bitsPerPixel);
    }
    int GetWidth(ImageObject image) override { return ::GetWidth(image); }
    int GetHeight(ImageObject image) override { return ::GetHeight(image); }
    int Stretch(ImageObject image, int width, int height) override { return ::Stretch(image, width, height); }
    int Crop(ImageObject image, int left, int top, int width, int height) override {
        return ::Crop(image, left, top, width, height);
    }
    int Save(ImageObject image, const char* path, int format) override { return ::Save(image, path, format); }
    void DeleteImageObject(ImageObject image) override { ::DeleteImageObject(image); }
};

}  // namespace murello
