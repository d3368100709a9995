// murello: the wallpaper rotator's Linux launcher. A command of the command line goes to the running
// program over the session bus from here, with nothing but sd-bus loaded; to run, the program itself
// (the toolkit, the desktop back ends, the image library) is opened from its own library.
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "platform/linux/control/DBusControlClient.h"

namespace {

// The loader's own status for a program whose libraries are missing.
constexpr int kExitNotLoaded = 127;

using ProgramMain = int (*)(int, char**);

constexpr const char* kProgramLibrary = "libmurello-program.so";

// Opens the program library by its full path: beside this executable in the build, in the private
// folder installed. Not by its bare name through the run path: a sanitizer's dlopen() stands in for
// ours and the loader then reads the sanitizer runtime's run path (none), not this executable's.
void* OpenProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path folder = self.parent_path();
        for (const std::filesystem::path& candidate :
             {folder / kProgramLibrary, folder / ".." / MURELLO_PROGRAM_LIBDIR / kProgramLibrary}) {
            if (std::filesystem::exists(candidate, error)) {
                if (void* program = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                    return program;
                }
            }
        }
    }
    return ::dlopen(kProgramLibrary, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (bitmaps, rows of pixels, file buffers) are mapped for themselves and
    // handed back when freed. By default the allocator raises that bound to the largest block freed so
    // far, so the next change's buffers stay in a thread's heap for good (1.8 MB after one change).
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // NOLINT(concurrency-mt-unsafe): no other thread yet
    // A control command goes to the running program and ends here, with no display and no lock.
    const murello::Invocation invocation =
        murello::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (invocation.action != murello::CommandAction::Run || !invocation.error.empty()) {
        murello::linuxcontrol::DBusControlClient client;
        return murello::RunControlCommand(invocation, "murello", client, std::cout, std::cerr);
    }
    // Never closed: the program runs in it until the process ends.
    void* program = OpenProgram();
    const auto entry = program != nullptr
                           ? reinterpret_cast<ProgramMain>(::dlsym(program, "murello_program_main"))
                           : nullptr;
    if (entry == nullptr) {
        const char* why = ::dlerror();  // NOLINT(concurrency-mt-unsafe): glibc keeps it per thread
        std::cerr << "murello: cannot load the program: " << (why != nullptr ? why : "no entry") << std::endl;
        return kExitNotLoaded;
    }
    return entry(argc, argv);
}
