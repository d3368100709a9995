#pragma once
// A file replaced in one step: written under a new temporary name beside it, then renamed over it, so
// that a reader finds the old content or the new, never a part, and a failed write leaves the old file
// as it was. The temporary file is always made anew (an existing file or link at its name is never
// opened) and is removed on any failure. The image library and the core both write this way, so it
// lives here, below both; the platform's half is compiled from files/<platform>/.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace murello {

// How much is on the disk when Commit returns.
enum class AtomicFlush {
    None,             // left to the system (a file that is rebuilt if lost)
    Contents,         // the data before the rename: a crash never leaves a cut file in its place
    ContentsAndName,  // and the rename too (POSIX: the folder; Windows: the move written through)
};

struct AtomicFileOptions {
    AtomicFileOptions(AtomicFlush flushed = AtomicFlush::None,
                      std::optional<std::uint32_t> bits = std::nullopt, bool keepBits = false)
        : flush(flushed), mode(bits), keepMode(keepBits) {}

    AtomicFlush flush;
    // POSIX permission bits of the new file (Windows has none); unset: a new file's default, the umask
    // applied. keepMode: those of the file it replaces, when there is one.
    std::optional<std::uint32_t> mode;
    bool keepMode;
    // Where the random part of the temporary names comes from, when set (tests plant files there).
    std::function<std::uint64_t()> draw;
};

// Temporary names are the target's name, this, and six letters or digits.
inline constexpr std::string_view kAtomicTempInfix = ".tmp.";

// Not for use from two threads at once; any number of them may each write files of their own.
class AtomicFile {
  public:
    // Makes the temporary file; IsOpen says whether that worked.
    explicit AtomicFile(std::filesystem::path target, AtomicFileOptions options = {});
    // Without a Commit that succeeded, the temporary file is removed and the target left as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // False once any write failed; every later write and the Commit then fail too.
    [[nodiscard]] bool Write(const void* data, std::size_t size);
    // The same at offset, in any order; what no write reached reads as zeros.
    [[nodiscard]] bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Flushes as asked, closes and renames over the target (a link there is replaced, not followed).
    [[nodiscard]] bool Commit();

  private:
    static constexpr std::intptr_t kNoHandle = -1;  // a closed descriptor, and Windows' invalid handle
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    AtomicFileOptions options_;
    std::intptr_t handle_ = kNoHandle;
    bool failed_ = false;
};

// The whole of bytes in place of target, as above.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       AtomicFileOptions options = {});

}  // namespace murello
