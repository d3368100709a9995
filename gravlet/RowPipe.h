#pragma once
// Runs a sink on a second thread, so that decoding and resampling overlap: the decoder's rows are copied
// into blocks that the worker takes in order. With a single core, or a sink with little to do, the rows
// go straight through on the caller's thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gravlet/Rows.h"

namespace gravlet {

class RowPipe final : public RowSink {
  public:
    // The worker is started only when there is a second core and the inner sink is worth it.
    explicit RowPipe(RowSink& inner);
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;
    ~RowPipe() override;

    bool Begin(int width, int height, bool bottomUp) override;
    void Row(const std::uint8_t* bgr) override;
    // Hands the last rows over and waits until the worker has passed every row on.
    void Close();

  private:
    using Block = std::vector<std::uint8_t>;
    void Work();
    void Push();

    RowSink& inner_;
    bool threaded_;
    std::size_t rowBytes_ = 0;
    std::size_t rowsPerBlock_ = 0;
    Block filling_;
    std::size_t filled_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<Block, std::size_t>> queue_;  // blocks and their row counts, in order
    std::vector<Block> spare_;                         // blocks handed back for reuse
    std::size_t inFlight_ = 0;                         // blocks made so far (bounded)
    bool closing_ = false;
    std::thread worker_;
};

}  // namespace gravlet
