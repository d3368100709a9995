#pragma once
// What the engine's tests need of the system beyond the standard library, one source per platform.
#include <filesystem>

namespace murello::testing {

// Processor time the whole process has used so far, user and system, in seconds.
double ProcessCpuSeconds();

// A named pipe (FIFO) at path. False where the file system has none (Windows).
bool MakeFifo(const std::filesystem::path& path);

}  // namespace murello::testing
