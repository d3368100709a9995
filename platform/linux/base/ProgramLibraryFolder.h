#pragma once
// The program's own libraries (its modules, the image library) lie beside the program's library: in the
// build, and in the private library folder installed. Opened by their full paths from there.
#include <string>

namespace murello::linuxbase {

// name beside the object this code is linked into; the bare name when that cannot be told.
std::string BesideProgramLibrary(const std::string& name);

}  // namespace murello::linuxbase
