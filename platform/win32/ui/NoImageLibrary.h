#pragma once
// Stands in for the image library in a build without it: every picture fails to load, so nothing is
// converted or shown, and the rest of the program runs as usual.
#include "ports/ImageLibrary.h"

namespace murello::win32 {

class NoImageLibrary final : public ImageLibrary {
  public:
    ImageObject InitImageObject(const char*, void*, int, int) override { return nullptr; }
    int ChangeImageFormat(ImageObject, int) override { return 1; }
    int GetWidth(ImageObject) override { return 0; }
    int GetHeight(ImageObject) override { return 0; }
    int Stretch(ImageObject, int, int) override { return 1; }
    int Crop(ImageObject, int, int, int, int) override { return 1; }
    int Save(ImageObject, const char*, int) override { return 1; }
    void DeleteImageObject(ImageObject) override {}
};

}  // namespace murello::win32
