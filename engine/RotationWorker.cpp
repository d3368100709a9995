#include "engine/RotationWorker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/FolderWalk.h"
#include "engine/Notices.h"

namespace murello {

namespace {

struct Worker {
    std::atomic<bool> finished{false};
    std::jthread thread;
};

}  // namespace

struct RotationWorker::Impl {
    Impl(WorkerPorts p, WorkerOptions o) : ports(std::move(p)), options(o), notices(ports.diagnostics) {}

    WorkerPorts ports;
    WorkerOptions options;
    std::mutex desktopLock;
    // Shared by the workers, so that a new folder does not say again what the old worker said.
    Notices notices;

    mutable std::mutex mutex;  // guards workers
    std::vector<std::unique_ptr<Worker>> workers;
    Worker* current = nullptr;

    // With mutex held. A thread that cannot be had leaves no worker running, silently; the next Start or
    // Restart tries again.
    void StartOne() {
        current = nullptr;
        auto worker = std::make_unique<Worker>();
        Worker* raw = worker.get();
        try {
            raw->thread = std::jthread([this, raw](std::stop_token stop) {
                RotationThreadProc(stop, ports, options, desktopLock, notices);
                raw->finished.store(true);
            });
        } catch (const std::system_error&) {
            return;
        }
        workers.push_back(std::move(worker));
        current = raw;
    }

    // With mutex held: joins and forgets workers that have ended.
    void Reap() {
        std::erase_if(workers, [this](const std::unique_ptr<Worker>& worker) {
            if (!worker->finished.load() || worker.get() == current) {
                return false;
            }
            worker->thread.join();
            return true;
        });
    }
};

RotationWorker::RotationWorker(WorkerPorts ports, WorkerOptions options)
    : impl_(std::make_unique<Impl>(std::move(ports), options)) {}

RotationWorker::~RotationWorker() {
    Stop();
}

void RotationWorker::Start() {
    std::lock_guard lock(impl_->mutex);
    impl_->Reap();
    if (impl_->current == nullptr || impl_->current->finished.load()) {
        impl_->StartOne();
    }
}

void RotationWorker::Restart() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->current != nullptr) {
        impl_->current->thread.request_stop();
        impl_->ports.tick.WakeAll();
        impl_->current = nullptr;
    }
    impl_->Reap();
    // A tick left from before the change (the shell's own, or the timer's) would end the new worker's
    // first wait at once and cut its first picture short. The old worker, being stopped, takes no tick.
    impl_->ports.tick.Reset();
    impl_->StartOne();
}

void RotationWorker::Stop() {
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(impl_->mutex);
        workers.swap(impl_->workers);
        impl_->current = nullptr;
    }
    for (auto& worker : workers) {
        worker->thread.request_stop();
    }
    impl_->ports.tick.WakeAll();
    for (auto& worker : workers) {
        worker->thread.join();
    }
}

int RotationWorker::RunningWorkers() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->workers.begin(), impl_->workers.end(),
                                          [](const auto& worker) { return !worker->finished.load(); }));
}

}  // namespace murello
