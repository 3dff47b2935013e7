// The worker-thread rule every screen follows.

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "app/common/gui/gui_thread.h"

namespace ovn::gui {
namespace {

TEST(GuiThread, WorkerFinishRunsOnTheGuiThreadAndIsDroppedAfterItsOwner) {
    auto owner = std::make_unique<QObject>();
    GuiPoster poster(owner.get());
    const auto gui_thread = std::this_thread::get_id();
    // Atomic because the worker writes it. The variables below are plain, since the finish
    // callback is expected to run on this thread.
    std::atomic<bool> worked_off_gui{false};
    std::thread::id finished_on;
    int result = 0;
    bool done = false;
    run_on_worker(
        poster,
        [&] {
            worked_off_gui = std::this_thread::get_id() != gui_thread;
            return 21;
        },
        [&](int r) {
            finished_on = std::this_thread::get_id();
            // 42 shows that the worker's 21 reached the callback and that the callback ran.
            result = r * 2;
            done = true;
        });
    QElapsedTimer t;
    t.start();
    // Deliveries run only while this thread processes events. The five-second bound turns a lost
    // delivery into a failed check instead of a hang.
    while (!done && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(worked_off_gui);
    EXPECT_EQ(finished_on, gui_thread);
    EXPECT_EQ(result, 42);

    std::string failure;
    run_on_worker(
        poster, []() -> int { throw std::runtime_error("could not read"); }, [](int) {},
        [&](std::string msg) { failure = msg; });
    t.restart();
    while (failure.empty() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(failure, "could not read");

    // Once the owner is gone, deliveries are dropped instead of reaching it.
    bool late = false;
    // The poster outlives its owner here, as it would when a screen closes while its worker is
    // still busy.
    owner.reset();
    // Joining ensures the post was made before events are processed, so a delivery wrongly kept
    // would show up in the next call.
    std::thread([&poster, &late] { poster.post([&late] { late = true; }); }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);
}

TEST(GuiThread, WorkerFailureOfAnyKindReachesTheGuiThread) {
    auto owner = std::make_unique<QObject>();
    GuiPoster poster(owner.get());
    std::string failure;
    run_on_worker(
        poster, []() -> int { throw 42; }, [](int) { ADD_FAILURE() << "finished"; },
        [&](std::string msg) { failure = msg; });
    QElapsedTimer t;
    t.start();
    while (failure.empty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(failure, "unknown failure");
}

}  // namespace
}  // namespace ovn::gui

int main(int argc, char** argv) {
    // The application object must exist before the tests process events, and creating it here
    // makes the main thread the GUI thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
