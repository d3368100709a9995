// libmurello-gio.so: the back ends that go through GIO, made by name for the program's back-end table
// (GioBackEnds.h), which loads this module only when the desktop is one of theirs.
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/linux/desktop/GSettingsBackEnd.h"
#include "platform/linux/desktop/GioBackEnds.h"
#include "platform/linux/desktop/KdeBackEnd.h"
#include "platform/linux/desktop/XfceBackEnd.h"

using murello::linuxdesktop::BackEnd;

extern "C" __attribute__((visibility("default"))) BackEnd* murello_gio_backend(const char* name) {
    namespace d = murello::linuxdesktop;
    static_assert(std::is_same_v<decltype(&murello_gio_backend), d::GioBackEndEntry>);
    std::unique_ptr<BackEnd> made;
    if (std::strcmp(name, "gnome") == 0) {
        made = d::MakeGSettingsBackEnd(d::GnomeLayout());
    } else if (std::strcmp(name, "cinnamon") == 0) {
        made = d::MakeGSettingsBackEnd(d::CinnamonLayout());
    } else if (std::strcmp(name, "mate") == 0) {
        made = d::MakeGSettingsBackEnd(d::MateLayout());
    } else if (std::strcmp(name, "kde") == 0) {
        made = d::MakeKdeBackEnd();
    } else if (std::strcmp(name, "xfce") == 0) {
        made = d::MakeXfceBackEnd();
    }
    return made.release();
}
