#pragma once

namespace murello {

// What a worker thread needs of the platform beyond std::thread. Called by each worker for itself.
class ThreadControl {
  public:
    virtual ~ThreadControl() = default;
    // Lowers the calling thread to the lowest priority (THREAD_PRIORITY_LOWEST, nice 19).
    virtual void SetLowestPriority() = 0;
};

}  // namespace murello
