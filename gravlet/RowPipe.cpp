#include "gravlet/RowPipe.h"

#include <algorithm>
#include <cstring>

namespace gravlet {
namespace {

constexpr std::size_t kBlockBytes = 256 << 10;  // rows per hand-over: few enough locks, small enough blocks
constexpr std::size_t kMaxBlocks = 4;           // the decoder waits when the worker is this far behind

}  // namespace

RowPipe::RowPipe(RowSink& inner) : inner_(inner), threaded_(std::thread::hardware_concurrency() >= 2) {}

RowPipe::~RowPipe() {
    Close();
}

bool RowPipe::Begin(int width, int height, bool bottomUp) {
    if (!inner_.Begin(width, height, bottomUp)) {
        return false;
    }
    if (!threaded_ || worker_.joinable() || !inner_.WorthAThread()) {
        threaded_ = false;
        return true;
    }
    rowBytes_ = static_cast<std::size_t>(width) * 3;
    rowsPerBlock_ = std::clamp<std::size_t>(kBlockBytes / rowBytes_, 1, static_cast<std::size_t>(height));
    try {
        filling_.resize(rowBytes_ * rowsPerBlock_);
        inFlight_ = 1;
        worker_ = std::thread([this] { Work(); });
    } catch (...) {
        threaded_ = false;  // no thread or no memory for it: the rows go straight through
    }
    return true;
}

void RowPipe::Row(const std::uint8_t* bgr) {
    if (!threaded_) {
        inner_.Row(bgr);
        return;
    }
    std::memcpy(filling_.data() + filled_ * rowBytes_, bgr, rowBytes_);
    if (++filled_ == rowsPerBlock_) {
        Push();
    }
}

void RowPipe::Push() {
    std::unique_lock lock(mutex_);
    queue_.emplace_back(std::move(filling_), filled_);
    filled_ = 0;
    changed_.notify_all();
    // The next block to fill: one handed back, a new one while few are made, or wait for one.
    changed_.wait(lock, [this] { return !spare_.empty() || inFlight_ < kMaxBlocks; });
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
        return;
    }
    ++inFlight_;
    lock.unlock();
    filling_.assign(rowBytes_ * rowsPerBlock_, 0);
}

void RowPipe::Work() {
    for (;;) {
        std::pair<Block, std::size_t> item;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) {
                return;  // closing, and every block passed on
            }
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        for (std::size_t i = 0; i < item.second; ++i) {
            inner_.Row(item.first.data() + i * rowBytes_);
        }
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(item.first));
        }
        changed_.notify_all();
    }
}

void RowPipe::Close() {
    if (!worker_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (filled_ > 0) {
            queue_.emplace_back(std::move(filling_), filled_);
            filled_ = 0;
        }
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
    threaded_ = false;
}

}  // namespace gravlet
