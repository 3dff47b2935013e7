#pragma once

// The longest the event loop stays busy between two beats of a 5 ms timer,
// in CPU time of the GUI thread: on a loaded machine wall-clock gaps also
// hold the time the thread waited for a processor.

#include <algorithm>
#include <ctime>

#include <QObject>
#include <QTimer>

namespace ovn::testing {

class EventLoopMeter {
public:
    EventLoopMeter() {
        beat_.setInterval(5);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const double t = thread_cpu_ms();
            if (last_ >= 0)
                longest_ = std::max(longest_, t - last_);
            last_ = t;
        });
    }
    void start() { beat_.start(); }
    void stop() { beat_.stop(); }
    double longest_busy_ms() const { return longest_; }

    // Unoptimised and checked builds run the same code far slower.
    static constexpr double limit_ms() {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
        return 300;
#else
        return 100;
#endif
    }

private:
    static double thread_cpu_ms() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }

    QTimer beat_;
    double last_ = -1;
    double longest_ = 0;
};

}  // namespace ovn::testing
