// A picture must never make the library start a program (GraphicsMagick's delegates run external
// converters through the shell). These definitions take the place of the C library's for every
// library of the process (the harness exports them), and end the run while a picture is handled.
#include <dlfcn.h>
#include <spawn.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "fuzz/NoChildProcesses.h"

namespace murello_fuzz {

// One flag for the whole process, not a count: when two NoChildProcesses objects overlap, the
// first to end clears it for both.
std::atomic<bool> g_inPicture{false};

namespace {

// Aborts rather than returning an error, which the calling library could take for an ordinary
// failure and carry on.
[[noreturn]] void Refuse(const char* what, const char* arg) {
    // A null argument prints as an empty string, since %s needs a real pointer and system(NULL) is
    // a legal call.
    std::fprintf(stderr, "invariant broken: a picture started a program (%s \"%s\")\n", what,
                 arg != nullptr ? arg : "");
    std::abort();
}

// RTLD_NEXT searches the libraries after this one, so the lookup finds the definition that ours
// hides; calling the function by its plain name would come back here without end. F has to match
// the real signature exactly, as dlsym gives only an untyped address.
template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace murello_fuzz

using murello_fuzz::g_inPicture;
using murello_fuzz::Next;
using murello_fuzz::Refuse;

extern "C" {

int system(const char* command) {
    if (g_inPicture) {
        Refuse("system", command);
    }
    // Outside a picture the call passes through with its arguments and result unchanged.
    return Next<int (*)(const char*)>("system")(command);
}

FILE* popen(const char* command, const char* mode) {
    if (g_inPicture) {
        Refuse("popen", command);
    }
    return Next<FILE* (*)(const char*, const char*)>("popen")(command, mode);
}

// The exec forms are each taken over by name, because a C library may go from one to another
// internally without passing through the exported symbol.
int execve(const char* path, char* const argv[], char* const envp[]) {
    if (g_inPicture) {
        Refuse("execve", path);
    }
    return Next<int (*)(const char*, char* const[], char* const[])>("execve")(path, argv, envp);
}

int execv(const char* path, char* const argv[]) {
    if (g_inPicture) {
        Refuse("execv", path);
    }
    return Next<int (*)(const char*, char* const[])>("execv")(path, argv);
}

int execvp(const char* file, char* const argv[]) {
    if (g_inPicture) {
        Refuse("execvp", file);
    }
    return Next<int (*)(const char*, char* const[])>("execvp")(file, argv);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    if (g_inPicture) {
        Refuse("posix_spawn", path);
    }
    return Next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const[], char* const[])>("posix_spawn")(pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    if (g_inPicture) {
        Refuse("posix_spawnp", file);
    }
    return Next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const[], char* const[])>("posix_spawnp")(pid, file, actions, attr, argv, envp);
}

}  // extern "C"
