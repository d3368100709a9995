#pragma once
// Gravlet's C functions from libgravlet.so opened at run time by its full path: the library, and the
// codecs it links (libjpeg-turbo, libpng, libwebp, giflib), are mapped only while this object lives.
#include <memory>
#include <string>

#include "gravlet/gravlet.h"
#include "ports/ImageLibrary.h"

namespace murello::linuxbase {

class LoadedGravlet final : public ImageLibrary {
  public:
    // The library at path, or null with the loader's reason (or the function it lacks) in *why.
    static std::unique_ptr<LoadedGravlet> Open(const std::string& path, std::string* why);

    ImageObject InitImageObject(const char* path, void* hdc, int a, int b) override {
        return init_(path, hdc, a, b);
    }
    int ChangeImageFormat(ImageObject image, int bitsPerPixel) override {
        return format_(image, bitsPerPixel);
    }
    int GetWidth(ImageObject image) override { return width_(image); }
    int GetHeight(ImageObject image) override { return height_(image); }
    int Stretch(ImageObject image, int width, int height) override { return stretch_(image, width, height); }
    int Crop(ImageObject image, int left, int top, int width, int height) override {
        return crop_(image, left, top, width, height);
    }
    int Save(ImageObject image, const char* path, int format) override { return save_(image, path, format); }
    void DeleteImageObject(ImageObject image) override { delete_(image); }

  private:
    struct Closer {
        void operator()(void* handle) const;
    };
    LoadedGravlet() = default;

    std::unique_ptr<void, Closer> handle_;
    decltype(&::InitImageObject) init_ = nullptr;
    decltype(&::ChangeImageFormat) format_ = nullptr;
    decltype(&::GetWidth) width_ = nullptr;
    decltype(&::GetHeight) height_ = nullptr;
    decltype(&::Stretch) stretch_ = nullptr;
    decltype(&::Crop) crop_ = nullptr;
    decltype(&::Save) save_ = nullptr;
    decltype(&::DeleteImageObject) delete_ = nullptr;
};

}  // namespace murello::linuxbase
