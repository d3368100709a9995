// murello: the wallpaper rotator's Linux launcher. A command of the command line goes to the running
// program over the session bus from here, with nothing but sd-bus loaded; to run, the program itself
// (the toolkit, the desktop back ends, the image library) is opened from its own library.
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/linux/control/DBusControlClient.h"

namespace {

// The loader's own status for a program whose libraries are missing.
constexpr int kExitNotLoaded = 127;

using ProgramMain = int (*)(int, char**);

}  // namespace

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (bitmaps, rows of pixels, file buffers) are mapped for themselves and
    // handed back when freed. By default the allocator raises that bound to the largest block freed so
    // far, so the next change's buffers stay in a thread's heap for good (1.8 MB after one change).
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A control command goes to the running program and ends here, with no display and no lock.
    const murello::Invocation invocation =
        murello::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (invocation.action != murello::CommandAction::Run || !invocation.error.empty()) {
        murello::linuxcontrol::DBusControlClient client;
        return murello::RunControlCommand(invocation, "murello", client, std::cout, std::cerr);
    }
    // Found through this program's run path: beside it in the build, in its private folder installed.
    // Never closed: the program runs in it until the process ends.
    void* program = ::dlopen("libmurello-program.so", RTLD_NOW | RTLD_LOCAL);
    const auto entry = program != nullptr
                           ? reinterpret_cast<ProgramMain>(::dlsym(program, "murello_program_main"))
                           : nullptr;
    if (entry == nullptr) {
        const char* why = ::dlerror();
        std::cerr << "murello: cannot load the program: " << (why != nullptr ? why : "no entry") << std::endl;
        return kExitNotLoaded;
    }
    return entry(argc, argv);
}
