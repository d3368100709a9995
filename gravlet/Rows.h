#pragma once
// Decoders hand their pixels over row by row, so that no decoder needs a whole picture in memory: the
// resampler below takes each row as it comes and keeps only a window of them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gravlet/Bitmap.h"

namespace gravlet {

class RowSink {
  public:
    virtual ~RowSink() = default;
    // Once, before any row: the size of the rows to come and their order (bottomUp: the last row of the
    // picture comes first). False when the sink cannot take a picture of that size.
    virtual bool Begin(int width, int height, bool bottomUp) = 0;
    // One row of width * 3 bytes, B, G, R.
    virtual void Row(const std::uint8_t* bgr) = 0;
    // After Begin: whether the rows cost the sink enough work to be worth a thread of their own.
    virtual bool WorthAThread() const { return false; }
    // True once the sink holds every row it wants: a decoder may stop reading there, and the decode
    // counts as done.
    virtual bool Enough() const { return false; }
};

// A rectangle of a picture, in its pixels as stored (before orientation).
struct Window {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Passes on only the window's part of each row, and only the window's rows; for the decoders that can
// only decode whole rows. Enough once the window's last row (in the order the rows come) has passed.
class CropSink final : public RowSink {
  public:
    CropSink(const Window& window, RowSink& inner) : window_(window), inner_(inner) {}

    bool Begin(int width, int height, bool bottomUp) override;
    void Row(const std::uint8_t* bgr) override;
    bool WorthAThread() const override { return inner_.WorthAThread(); }
    bool Enough() const override { return began_ && passed_ == window_.height; }

  private:
    Window window_;
    RowSink& inner_;
    bool began_ = false;
    bool bottomUp_ = false;
    int height_ = 0;
    int rowsIn_ = 0;
    int passed_ = 0;
};

// Told of each row of a bitmap as soon as it is final, on the thread that makes it: y is its row in the
// bitmap, every row comes once.
class RowTap {
  public:
    virtual ~RowTap() = default;
    virtual void Made(int y, const std::uint8_t* bgr) = 0;
};

// Resamples the incoming rows to exactly width x height (Lanczos, 3 lobes, also when enlarging), one
// horizontal pass per row as it arrives and a vertical pass over a ring of the rows it still needs. A
// size of 0 keeps the source's own size (rows are then copied as they are).
class Resampler final : public RowSink {
  public:
    Resampler(int width, int height) : wantWidth_(width), wantHeight_(height) {}

    bool Begin(int width, int height, bool bottomUp) override;
    void Row(const std::uint8_t* bgr) override;
    bool WorthAThread() const override;
    // Set before Begin: told of each row of the result as it is made. keep: the result also kept whole
    // for Finish; without it, Finish gives only its size (one row is in memory at a time).
    void Tap(RowTap* tap, bool keep) {
        tap_ = tap;
        keep_ = keep || tap == nullptr;
    }
    // The finished bitmap, only when every row announced by Begin has come (without its pixels when
    // it was not kept).
    bool Finish(Bitmap& out);

    // For each output index along one axis: the first source index, the tap count and the weights
    // (normalised to 1; `stride` weights per output, the unused ones zero).
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<float> weights;
        int stride = 0;
        int maxCount = 0;
    };
    static Taps MakeTaps(int sourceSize, int targetSize);

    // Set by tests only: the plain loops even where the processor has vector kernels, to compare them.
    static std::atomic<bool> plainKernels;

  private:
    void Horizontal(const std::uint8_t* bgr, float* out);
    void EmitReady();

    int wantWidth_;
    int wantHeight_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool bottomUp_ = false;
    bool copy_ = false;  // same size: rows copied straight
    bool failed_ = true;
    int rowsIn_ = 0;
    int rowsOut_ = 0;
    Taps horizontal_;
    Taps vertical_;
    std::vector<float> widened_;  // one source row as B, G, R, 0 floats
    std::vector<float> ring_;     // vertical_.maxCount rows of out width * 3 floats (+1 of slack)
    std::size_t ringStride_ = 0;
    std::vector<float> sum_;
    std::vector<const float*> rowPointers_;  // the ring's rows of one output row, in order
    std::uint8_t* RowOf(int y) { return out_.Row(keep_ ? y : 0); }

    Bitmap out_;
    int outHeight_ = 0;
    RowTap* tap_ = nullptr;
    bool keep_ = true;
};

}  // namespace gravlet
