#pragma once
// An image library that hands every call to another. A wrapper overrides only what it changes, and
// whatever the port gains later reaches the library beneath without the wrapper's help. Called as the
// library is (see ImageLibrary).
#include "ports/ImageLibrary.h"

namespace murello {

class ForwardingImageLibrary : public ImageLibrary {
  public:
    explicit ForwardingImageLibrary(ImageLibrary& inner) : inner_(inner) {}
    ImageObject InitImageObject(const char* path, void* hdc, int a, int b) override {
        return inner_.InitImageObject(path, hdc, a, b);
    }
    int ChangeImageFormat(ImageObject image, int bitsPerPixel) override {
        return inner_.ChangeImageFormat(image, bitsPerPixel);
    }
    int GetWidth(ImageObject image) override { return inner_.GetWidth(image); }
    int GetHeight(ImageObject image) override { return inner_.GetHeight(image); }
    int Stretch(ImageObject image, int width, int height) override {
        return inner_.Stretch(image, width, height);
    }
    int Crop(ImageObject image, int left, int top, int width, int height) override {
        return inner_.Crop(image, left, top, width, height);
    }
    int Save(ImageObject image, const char* path, int format) override {
        return inner_.Save(image, path, format);
    }
    void DeleteImageObject(ImageObject image) override { inner_.DeleteImageObject(image); }

  private:
    ImageLibrary& inner_;
};

}  // namespace murello
