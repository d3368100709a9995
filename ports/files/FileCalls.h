#pragma once
// The few file calls the atomic writer needs, each platform's own way (files/posix, files/windows).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace murello::files {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Creates path for writing, failing when anything (a link too) is at that name; taken says so then.
// mode: the permission bits to give it, else a new file's default.
Handle CreateNew(const std::filesystem::path& path, std::optional<std::uint32_t> mode, bool& taken);
bool WriteAll(Handle file, const void* data, std::size_t size);
// The same at offset (the file position after it is not to be relied on); a hole reads as zeros.
bool WriteAllAt(Handle file, std::uint64_t offset, const void* data, std::size_t size);
bool FlushToDisk(Handle file);
bool Close(Handle file);
// Renames from over to, replacing a file there; durable: the rename itself on the disk on return.
bool Replace(const std::filesystem::path& from, const std::filesystem::path& to, bool durable);
void Remove(const std::filesystem::path& path);
// The permission bits of the file at path, when there is one (none on Windows).
std::optional<std::uint32_t> ModeOf(const std::filesystem::path& path);

}  // namespace murello::files
