// The resource script Murello.exe is built from is the shared description's, so the Win32 dialogs and
// menu cannot drift from the Qt ones.
#include "res/ResourceScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "res/Resources.h"

namespace murello {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ResourceScript, TheCommittedScriptIsTheDescriptions) {
    const std::string committed = ReadFile(MURELLO_TEMPLATES_RC);
    ASSERT_FALSE(committed.empty()) << MURELLO_TEMPLATES_RC;
    EXPECT_EQ(committed, res::ResourceScript())
        << "Resources.h changed: write res/win32/Templates.rc again with murello_write_rc";
}

// Each control goes out with its id, position, size and the styles the template gives it, in template
// order (which is the tab order).
TEST(ResourceScript, ControlsKeepTheirTemplateOrderIdsAndPlaces) {
    const std::string script = res::ResourceScript();
    for (const res::DialogTemplate* dialog : res::kDialogs) {
        std::size_t at = script.find(std::to_string(dialog->id) + " DIALOGEX 0, 0, " +
                                     std::to_string(dialog->cx) + ", " + std::to_string(dialog->cy) + "\n");
        ASSERT_NE(at, std::string::npos) << dialog->id;
        for (const res::ControlTemplate& control : dialog->controls) {
            const std::string place = ", " + std::to_string(control.x) + ", " + std::to_string(control.y) +
                                      ", " + std::to_string(control.cx) + ", " + std::to_string(control.cy) +
                                      ", ";
            const std::size_t next = script.find("    CONTROL ", at + 1);
            ASSERT_NE(next, std::string::npos);
            const std::string line = script.substr(next, script.find('\n', next) - next);
            EXPECT_NE(line.find(", " + std::to_string(control.id) + ", \""), std::string::npos) << line;
            EXPECT_NE(line.find(place), std::string::npos) << line;
            at = next;
        }
    }
    // The pictures are named by their resource numbers, with the client edge they are framed in.
    EXPECT_NE(script.find("CONTROL 159, -1, \"Static\", 0x5000000E, 7, 7, 91, 132, 0x00000200\n"),
              std::string::npos);
    EXPECT_NE(script.find("CONTROL 128, -1, \"Static\", 0x50000003, 7, 7, 20, 20, 0x00000200\n"),
              std::string::npos);
}

}  // namespace
}  // namespace murello
