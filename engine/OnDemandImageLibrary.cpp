/*
 * Forwards image calls to a library that is held while image objects made from it are alive.
 * InitImageObject opens it through open_ when none is held and counts each object it hands out in
 * live_; DeleteImageObject counts down and closes it at zero. The methods between the two reach
 * the library through For, so they need an object that has not yet been deleted.
 */
#include "engine/OnDemandImageLibrary.h"

#include <utility>

namespace murello {

namespace {

constexpr int kFailed = 1;

}  // namespace

OnDemandImageLibrary::OnDemandImageLibrary(Opener open, std::ostream& errors)
    : open_(std::move(open)), errors_(errors) {}

ImageObject OnDemandImageLibrary::InitImageObject(const char* path, void* hdc, int a, int b) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!library_) {
        std::string why;
        library_ = open_(&why);
        if (!library_) {
            if (!told_) {
                errors_ << "murello: the image library cannot be loaded"
                        << (why.empty() ? std::string() : ": " + why) << std::endl;
                told_ = true;
            }
            return nullptr;
        }
        // Cleared by a successful open, so that a later failure is said again.
        told_ = false;
    }
    ImageObject image = nullptr;
    try {
        image = library_->InitImageObject(path, hdc, a, b);
    } catch (...) {
        // A library opened for an object that was never made has no deletion to close it, so it is
        // closed here; with other objects alive it must stay for them.
        if (live_ == 0) {
            library_.reset();
        }
        throw;
    }
    if (image != nullptr) {
        ++live_;
    } else if (live_ == 0) {
        library_.reset();
    }
    return image;
}

int OnDemandImageLibrary::ChangeImageFormat(ImageObject image, int bitsPerPixel) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->ChangeImageFormat(image, bitsPerPixel) : kFailed;
}

int OnDemandImageLibrary::GetWidth(ImageObject image) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->GetWidth(image) : 0;
}

int OnDemandImageLibrary::GetHeight(ImageObject image) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->GetHeight(image) : 0;
}

int OnDemandImageLibrary::Stretch(ImageObject image, int width, int height) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->Stretch(image, width, height) : kFailed;
}

int OnDemandImageLibrary::Crop(ImageObject image, int left, int top, int width, int height) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->Crop(image, left, top, width, height) : kFailed;
}

int OnDemandImageLibrary::Save(ImageObject image, const char* path, int format) {
    ImageLibrary* library = For(image);
    return library != nullptr ? library->Save(image, path, format) : kFailed;
}

void OnDemandImageLibrary::DeleteImageObject(ImageObject image) {
    if (image == nullptr) {
        return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!library_ || live_ == 0) {
        return;  // not one of ours
    }
    // The object is gone whatever its deletion says; the library goes with the last one.
    struct Release {
        // The destructor counts down after the deletion has returned or thrown, with mutex_ still
        // held because lock was declared earlier: from 2 the library stays, from 1 it closes.
        OnDemandImageLibrary& self;
        ~Release() {
            if (--self.live_ == 0) {
                self.library_.reset();
            }
        }
    } release{*this};
    library_->DeleteImageObject(image);
}

}  // namespace murello
