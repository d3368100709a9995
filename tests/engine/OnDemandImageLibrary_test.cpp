#include "engine/OnDemandImageLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace murello {
namespace {

struct Counts {
    int opens = 0;
    int closes = 0;
    int deletes = 0;
};

// A library that hands out numbered objects and counts its own end. "unreadable" gives no object,
// "throws" throws from the header read; an object made from "bad-delete" throws when deleted.
class CountedImages final : public ImageLibrary {
  public:
    explicit CountedImages(Counts& counts) : counts_(counts) { ++counts_.opens; }
    ~CountedImages() override { ++counts_.closes; }
    CountedImages(const CountedImages&) = delete;
    CountedImages& operator=(const CountedImages&) = delete;

    ImageObject InitImageObject(const char* path, void* /*hdc*/, int /*a*/, int /*b*/) override {
        const std::string name = path;
        if (name == "throws") {
            throw std::runtime_error("header");
        }
        if (name == "unreadable") {
            return nullptr;
        }
        next_ += name == "bad-delete" ? 0x100 : 1;
        return reinterpret_cast<ImageObject>(next_);
    }
    int ChangeImageFormat(ImageObject /*image*/, int bitsPerPixel) override {
        return bitsPerPixel == 24 ? 0 : 1;
    }
    int GetWidth(ImageObject /*image*/) override { return 640; }
    int GetHeight(ImageObject /*image*/) override { return 480; }
    int Stretch(ImageObject /*image*/, int /*width*/, int /*height*/) override { return 0; }
    int Crop(ImageObject /*image*/, int /*left*/, int /*top*/, int /*width*/, int /*height*/) override {
        return 0;
    }
    int Save(ImageObject /*image*/, const char* /*path*/, int /*format*/) override { return 0; }
    void DeleteImageObject(ImageObject image) override {
        ++counts_.deletes;
        if (reinterpret_cast<std::uintptr_t>(image) >= 0x100) {
            throw std::runtime_error("delete");
        }
    }

  private:
    Counts& counts_;
    std::uintptr_t next_ = 0;
};

class OnDemandImageLibraryTest : public ::testing::Test {
  protected:
    Counts counts;
    std::string refusal;  // non-empty: the opener fails with it
    std::ostringstream errors;
    OnDemandImageLibrary images{[this](std::string* why) -> std::unique_ptr<ImageLibrary> {
                                    if (!refusal.empty()) {
                                        *why = refusal;
                                        return nullptr;
                                    }
                                    return std::make_unique<CountedImages>(counts);
                                },
                                errors};
};

TEST_F(OnDemandImageLibraryTest, OpenWhileAnObjectLivesAndClosedAfterTheLast) {
    EXPECT_EQ(counts.opens, 0);  // nothing until a picture is read
    ImageObject first = images.InitImageObject("a.jpg", nullptr, -1, -1);
    ImageObject second = images.InitImageObject("b.jpg", nullptr, -1, -1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(images.ChangeImageFormat(first, 24), 0);
    EXPECT_EQ(images.GetWidth(first), 640);
    EXPECT_EQ(images.GetHeight(second), 480);
    EXPECT_EQ(images.Save(second, "out.bmp", -1), 0);
    images.DeleteImageObject(first);
    EXPECT_EQ(counts.closes, 0);  // the second still lives
    images.DeleteImageObject(second);
    EXPECT_EQ(counts.closes, 1);
    EXPECT_EQ(counts.deletes, 2);

    // The next picture opens it afresh.
    ImageObject third = images.InitImageObject("c.jpg", nullptr, -1, -1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(images.Stretch(third, 10, 10), 0);
    images.DeleteImageObject(third);
    EXPECT_EQ(counts.opens, 2);
    EXPECT_EQ(counts.closes, 2);
    EXPECT_TRUE(errors.str().empty());
}

TEST_F(OnDemandImageLibraryTest, NoObjectClosesAtOnceAndFailsEveryCall) {
    ImageObject none = images.InitImageObject("unreadable", nullptr, -1, -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.closes, 1);
    // As the library itself answers a null object, without opening it again.
    EXPECT_NE(images.ChangeImageFormat(none, 24), 0);
    EXPECT_EQ(images.GetWidth(none), 0);
    EXPECT_EQ(images.GetHeight(none), 0);
    EXPECT_NE(images.Stretch(none, 10, 10), 0);
    EXPECT_NE(images.Crop(none, 0, 0, 1, 1), 0);
    EXPECT_NE(images.Save(none, "out.bmp", -1), 0);
    images.DeleteImageObject(none);
    EXPECT_EQ(counts.opens, 1);
    EXPECT_EQ(counts.deletes, 0);

    // One unreadable picture beside a live one leaves the library open for it.
    ImageObject live = images.InitImageObject("a.jpg", nullptr, -1, -1);
    EXPECT_EQ(images.InitImageObject("unreadable", nullptr, -1, -1), nullptr);
    EXPECT_EQ(counts.closes, 1);
    EXPECT_EQ(images.GetWidth(live), 640);
    images.DeleteImageObject(live);
    EXPECT_EQ(counts.closes, 2);
}

TEST_F(OnDemandImageLibraryTest, ClosedWhenTheLibraryThrows) {
    EXPECT_THROW(images.InitImageObject("throws", nullptr, -1, -1), std::runtime_error);
    EXPECT_EQ(counts.closes, 1);

    ImageObject image = images.InitImageObject("bad-delete", nullptr, -1, -1);
    ASSERT_NE(image, nullptr);
    EXPECT_THROW(images.DeleteImageObject(image), std::runtime_error);
    EXPECT_EQ(counts.closes, 2);      // the object is gone all the same
    images.DeleteImageObject(image);  // a second delete is not passed on
    EXPECT_EQ(counts.deletes, 1);

    ImageObject next = images.InitImageObject("a.jpg", nullptr, -1, -1);
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(counts.opens, 3);
    images.DeleteImageObject(next);
}

TEST_F(OnDemandImageLibraryTest, ALibraryThatWillNotOpenIsSaidOnceUntilItOpens) {
    refusal = "libgravlet.so: cannot open shared object file: No such file or directory";
    EXPECT_EQ(images.InitImageObject("a.jpg", nullptr, -1, -1), nullptr);
    EXPECT_EQ(images.InitImageObject("b.jpg", nullptr, -1, -1), nullptr);
    EXPECT_EQ(errors.str(), "murello: the image library cannot be loaded: " + refusal + "\n");

    refusal.clear();
    ImageObject image = images.InitImageObject("a.jpg", nullptr, -1, -1);
    ASSERT_NE(image, nullptr);
    images.DeleteImageObject(image);

    // Failing again after it opened is said again.
    refusal = "broken";
    errors.str("");
    EXPECT_EQ(images.InitImageObject("a.jpg", nullptr, -1, -1), nullptr);
    EXPECT_EQ(errors.str(), "murello: the image library cannot be loaded: broken\n");
    EXPECT_EQ(counts.opens, 1);
}

}  // namespace
}  // namespace murello
