#pragma once
// Runs the library's calls in the system's order and reads back what Save wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fixtures.h"
#include "gravlet/gravlet.h"

// A fixture the encoding tools make. Where they cannot run (the Windows build, under Wine) the test ends
// here as skipped: the cross check converts samples of those formats with both libraries instead.
#define ASSERT_TOOL_MADE(made)                                                         \
    do {                                                                               \
        const bool madeHere = (made);                                                  \
        if (!madeHere && !::fixtures::ToolsAvailable()) {                              \
            GTEST_SKIP() << "the encoding tools do not run here; see the cross check"; \
        }                                                                              \
        ASSERT_TRUE(madeHere);                                                         \
    } while (0)

namespace fixtures {

struct Converted {
    bool opened = false;
    int width = 0;  // as GetWidth / GetHeight report
    int height = 0;
    int saveResult = -1;
    bool written = false;
    Picture picture;
    std::string error;
};

inline Converted Convert(const std::filesystem::path& source, const std::filesystem::path& output,
                         int stretchWidth = 0, int stretchHeight = 0) {
    Converted c;
    void* image = InitImageObject(Utf8(source).c_str(), nullptr, -1, -1);
    c.opened = image != nullptr;
    ChangeImageFormat(image, 24);
    c.width = GetWidth(image);
    c.height = GetHeight(image);
    if (stretchWidth > 0) {
        Stretch(image, stretchWidth, stretchHeight);
    }
    c.saveResult = Save(image, Utf8(output).c_str(), -1);
    DeleteImageObject(image);
    c.written = std::filesystem::exists(output);
    if (c.written) {
        c.picture = ReadOutputBmp(output, &c.error);
    }
    return c;
}

}  // namespace fixtures
