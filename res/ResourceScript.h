#pragma once
// The Windows resource script of the shared description: dialogs 255 and 180, menu 149, the string
// table, icon 128 and bitmap 159. res/win32/Templates.rc is this text; a test keeps the two equal, and
// the murello_write_rc tool writes it again after a change to Resources.h.
#include <string>

namespace murello::res {

std::string ResourceScript();

}  // namespace murello::res
