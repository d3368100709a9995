#pragma once
// The image library's seven operations (and the optional crop), as the picture preparation calls them. The
// real one forwards to Gravlet's C functions; tests use a recording fake (which may throw, as any library
// call may). Called from the worker threads (the picture preparation and the shape of a picture): for a
// short while after a change of folder two workers may call at once; an image object is used by the
// thread that made it.

namespace murello {

using ImageObject = void*;

class ImageLibrary {
  public:
    virtual ~ImageLibrary() = default;
    virtual ImageObject InitImageObject(const char* path, void* hdc, int a, int b) = 0;
    virtual int ChangeImageFormat(ImageObject image, int bitsPerPixel) = 0;
    virtual int GetWidth(ImageObject image) = 0;
    virtual int GetHeight(ImageObject image) = 0;
    virtual int Stretch(ImageObject image, int width, int height) = 0;
    // Keeps only a rectangle of the picture as shown, for Save. A library that cannot cut gives non-zero
    // and saves the whole picture, which shows the same (at a higher cost). Not optional here, so that no
    // wrapper can forget to pass it on.
    virtual int Crop(ImageObject image, int left, int top, int width, int height) = 0;
    virtual int Save(ImageObject image, const char* path, int format) = 0;
    virtual void DeleteImageObject(ImageObject image) = 0;
};

}  // namespace murello
