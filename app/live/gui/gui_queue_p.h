#pragma once

// The worker-thread rule for the live tender monitor: work runs on a detached
// thread that never touches a widget, and its result reaches the GUI thread
// as one queued call. A result that arrives after its owner is gone is
// dropped. The work catches the failures its contract names and returns them
// as values; anything else is a fault and ends the program.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace ovn::live::gui::detail {

// Queues functions on the GUI thread for one owner object. Copies share the
// same gate; post() may be called from any thread.
class GuiQueue {
public:
    // GUI thread only. The gate closes when `owner` is destroyed.
    explicit GuiQueue(QObject* owner) : gate_(std::make_shared<Gate>()) {
        new GateCloser(owner, gate_);
    }

    void post(std::function<void()> fn) const {
        std::lock_guard lock(gate_->mutex);
        if (gate_->target != nullptr)
            QMetaObject::invokeMethod(gate_->target, std::move(fn), Qt::QueuedConnection);
    }

private:
    struct Gate {
        std::mutex mutex;
        QObject* target = nullptr;  // null once the owner is destroyed
    };
    // Child of the owner that closes the gate when the owner goes; queued
    // calls are delivered to it, so Qt discards those still pending then.
    class GateCloser : public QObject {
    public:
        GateCloser(QObject* owner, std::shared_ptr<Gate> gate)
            : QObject(owner), gate_(std::move(gate)) {
            std::lock_guard lock(gate_->mutex);
            gate_->target = this;
        }
        ~GateCloser() override {
            std::lock_guard lock(gate_->mutex);
            gate_->target = nullptr;
        }

    private:
        std::shared_ptr<Gate> gate_;
    };

    std::shared_ptr<Gate> gate_;
};

// Runs `work()` on a detached thread, then `finish(result)` on the GUI thread.
// `work` gets only values copied before the call.
template <class Work, class Finish>
void run_on_worker(const GuiQueue& queue, Work work, Finish finish) {
    std::thread([queue, work = std::move(work), finish = std::move(finish)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        queue.post([finish = std::move(finish), result]() mutable { finish(std::move(*result)); });
    }).detach();
}

}  // namespace ovn::live::gui::detail
