#include "app/common/gui/gui_thread.h"

#include <cstdio>

#include <QMetaObject>

namespace ovn::gui {
namespace {

// Child of the owner that closes the gate when the owner goes; queued calls
// are delivered to it, so Qt discards the ones still pending at that moment.
class GateCloser : public QObject {
public:
    GateCloser(QObject* owner, std::shared_ptr<detail::PostGate> gate)
        : QObject(owner), gate_(std::move(gate)) {
        std::lock_guard lock(gate_->mutex);
        gate_->target = this;
    }
    ~GateCloser() override {
        std::lock_guard lock(gate_->mutex);
        gate_->target = nullptr;
    }

private:
    std::shared_ptr<detail::PostGate> gate_;
};

}  // namespace

GuiPoster::GuiPoster(QObject* owner) : gate_(std::make_shared<detail::PostGate>()) {
    new GateCloser(owner, gate_);
}

void GuiPoster::post(std::function<void()> fn) const {
    std::lock_guard lock(gate_->mutex);
    if (gate_->target == nullptr)
        return;
    QMetaObject::invokeMethod(gate_->target, std::move(fn), Qt::QueuedConnection);
}

namespace detail {

void report_worker_failure(const GuiPoster& poster, const std::function<void(std::string)>& failed,
                           std::string message) {
    if (failed) {
        poster.post([failed, message = std::move(message)] { failed(message); });
    } else {
        std::fprintf(stderr, "Background task failed: %s\n", message.c_str());
    }
}

}  // namespace detail
}  // namespace ovn::gui
