#pragma once

// The worker-thread rule: long work runs on a detached thread that never
// touches a widget; its progress and its finish reach the GUI thread as
// queued calls. Deliveries that arrive after their owner is gone are dropped.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include <QObject>

namespace ovn::gui {

class GuiPoster;

namespace detail {
struct PostGate {
    std::mutex mutex;
    QObject* target = nullptr;  // null once the owner is destroyed
};

// Hands a worker's failure to `failed` on the GUI thread, or writes it to
// standard error when the caller gave no `failed`.
void report_worker_failure(const GuiPoster& poster, const std::function<void(std::string)>& failed,
                           std::string message);
}  // namespace detail

// Queues functions on the GUI thread for one owner object. Copies share the
// same gate; post() may be called from any thread.
class GuiPoster {
public:
    // GUI thread only. The gate closes when `owner` is destroyed.
    explicit GuiPoster(QObject* owner);

    // Runs `fn` on the GUI thread soon (a 0 ms queued call), or never when the
    // owner is gone by then. Never blocks on the GUI thread.
    void post(std::function<void()> fn) const;

private:
    std::shared_ptr<detail::PostGate> gate_;
};

// Runs `work()` on a detached (daemon) thread, then `finish(result)` on the
// GUI thread. `work` gets only plain values copied before the call. When
// `work` throws, `failed(message)` runs on the GUI thread instead (without
// `failed`, the message goes to standard error).
template <class Work, class Finish>
void run_on_worker(const GuiPoster& poster, Work work, Finish finish,
                   std::function<void(std::string)> failed = {}) {
    std::thread([poster, work = std::move(work), finish = std::move(finish),
                 failed = std::move(failed)]() mutable {
        try {
            using R = std::invoke_result_t<Work&>;
            if constexpr (std::is_void_v<R>) {
                work();
                poster.post([finish]() mutable { finish(); });
            } else {
                auto result = std::make_shared<R>(work());
                poster.post([finish, result]() mutable { finish(std::move(*result)); });
            }
        } catch (const std::exception& e) {
            detail::report_worker_failure(poster, failed, e.what());
        } catch (...) {
            // Nothing may leave the thread (it would end the process); the
            // failure is reported like any other.
            detail::report_worker_failure(poster, failed, "unknown failure");
        }
    }).detach();
}

}  // namespace ovn::gui
