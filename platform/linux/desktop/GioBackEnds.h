#pragma once
// The back ends that go through GIO (GSettings and GDBus: GNOME, Cinnamon, MATE, KDE, XFCE) live in a
// module of their own, libmurello-gio.so beside the program's library, loaded only when the desktop is
// one of theirs: on any other desktop the program maps none of GIO and GObject.
#include <memory>
#include <string_view>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// The module's entry: a new back end by its table name, or null for a name it does not know.
inline constexpr const char* kGioModuleEntry = "murello_gio_backend";
using GioBackEndEntry = BackEnd* (*)(const char* name);

// Null when the module cannot be loaded or does not know the name (said once on stderr).
std::unique_ptr<BackEnd> MakeGioBackEnd(std::string_view name);

}  // namespace murello::linuxdesktop
