#pragma once
// What the frame needs of the rotation worker, as an interface so that the frame can be tested without
// threads. MakeRotationWorker gives the real one (engine/RotationWorker.h).
#include <functional>
#include <memory>

#include "engine/RotationWorker.h"

namespace murello {

class WorkerControl {
  public:
    virtual ~WorkerControl() = default;
    // Starts a worker on the current shared settings.
    virtual void Start() = 0;
    // The folder changed: the running worker ends, a new one walks the new folder; exactly one goes on.
    virtual void Restart() = 0;
    // Stops and joins every worker; afterwards no picture is applied.
    virtual void Stop() = 0;
};

using WorkerFactory = std::function<std::unique_ptr<WorkerControl>(WorkerPorts)>;

// The real worker. A front end passes this as the factory (tests pass their own).
std::unique_ptr<WorkerControl> MakeRotationWorker(WorkerPorts ports);

}  // namespace murello
