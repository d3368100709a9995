/*
 * Fits the rotation worker to the WorkerControl interface: the adapter owns one worker and
 * forwards each call to it.
 */
#include "shell/WorkerControl.h"

namespace murello {

namespace {

class RotationWorkerControl final : public WorkerControl {
  public:
    RotationWorkerControl(WorkerPorts ports, WorkerOptions options)
        : worker_(std::move(ports), std::move(options)) {}
    void Start() override { worker_.Start(); }
    void Restart() override { worker_.Restart(); }
    void Stop() override { worker_.Stop(); }

  private:
    RotationWorker worker_;
};

}  // namespace

// The ports are moved on to the worker, and the options keep their defaults.
std::unique_ptr<WorkerControl> MakeRotationWorker(WorkerPorts ports) {
    return std::make_unique<RotationWorkerControl>(std::move(ports), WorkerOptions{});
}

}  // namespace murello
