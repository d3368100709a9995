#include "shell/WorkerControl.h"

namespace murello {

namespace {

class RotationWorkerControl final : public WorkerControl {
  public:
    explicit RotationWorkerControl(WorkerPorts ports) : worker_(std::move(ports)) {}
    void Start() override { worker_.Start(); }
    void Restart() override { worker_.Restart(); }
    void Stop() override { worker_.Stop(); }

  private:
    RotationWorker worker_;
};

}  // namespace

std::unique_ptr<WorkerControl> MakeRotationWorker(WorkerPorts ports) {
    return std::make_unique<RotationWorkerControl>(std::move(ports));
}

}  // namespace murello
