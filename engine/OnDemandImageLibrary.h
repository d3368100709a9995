#pragma once
// An image library opened when a picture's object is made and closed again when the last one is
// deleted: between pictures (minutes, hours) neither the library nor the codecs it brings are mapped.
// Opening costs well under a millisecond against a conversion's tens; a library that cannot be opened
// gives no object, and says why once until it opens again.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "ports/ImageLibrary.h"

namespace murello {

class OnDemandImageLibrary final : public ImageLibrary {
  public:
    // The library afresh, or null with the reason in *why.
    using Opener = std::function<std::unique_ptr<ImageLibrary>(std::string* why)>;

    OnDemandImageLibrary(Opener open, std::ostream& errors);

    ImageObject InitImageObject(const char* path, void* hdc, int a, int b) override;
    int ChangeImageFormat(ImageObject image, int bitsPerPixel) override;
    int GetWidth(ImageObject image) override;
    int GetHeight(ImageObject image) override;
    int Stretch(ImageObject image, int width, int height) override;
    int Crop(ImageObject image, int left, int top, int width, int height) override;
    int Save(ImageObject image, const char* path, int format) override;
    void DeleteImageObject(ImageObject image) override;

  private:
    // The open library for a live object. A null object has none: it fails as the library's own would.
    ImageLibrary* For(ImageObject image) const { return image != nullptr ? library_.get() : nullptr; }

    Opener open_;
    std::ostream& errors_;
    std::mutex mutex_;  // the opening and closing, and the count of live objects
    std::unique_ptr<ImageLibrary> library_;
    std::size_t live_ = 0;
    bool told_ = false;  // the last open failed and said so
};

}  // namespace murello
