#pragma once
// A bitmap file written row by row while the rows are made, then put in place whole (as WriteBmp does):
// the rows of a decode go to the file from the resampling thread, so that writing it overlaps the decode
// instead of following it.
#include <cstdint>
#include <vector>

#include "gravlet/Rows.h"
#include "ports/AtomicFile.h"

namespace gravlet {

class BmpRowsFile final : public RowTap {
  public:
    // A 24-bit bottom-up bitmap of width x height to be put at path; nothing is there until Finish.
    BmpRowsFile(const char* path, int width, int height);

    bool IsOpen() const { return open_; }
    // Each row once, in the order they are made (top down or bottom up); from one thread at a time.
    void Made(int y, const std::uint8_t* bgr) override;
    // After every row was made: the file in place. False, and nothing changed at the path, when a row
    // was missing or a write failed.
    [[nodiscard]] bool Finish();

  private:
    // Rows [first, last) of the bitmap, in the file's order (the last of them first).
    struct Chunk {
        int first = 0;
        int last = 0;
        int filled = 0;
    };
    void Start(int y);
    bool Flush();

    murello::AtomicFile file_;
    bool open_ = false;
    bool failed_ = false;
    int width_;
    int height_;
    std::uint32_t stride_ = 0;
    int rowsPerChunk_ = 1;
    int rowsWritten_ = 0;
    Chunk chunk_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace gravlet
