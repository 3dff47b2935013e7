// The live tender window headless (Qt's offscreen platform), against the
// loopback portal: refreshes, failures, filters, copying, exports, the
// hand-off, the time left running down, and a window that stays responsive.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/common/atomic_file.h"
#include "app/live/gui/live_tender_model.h"
#include "app/live/gui/live_tender_monitor.h"
#include "app/live/gui/live_tender_window.h"
#include "app/live/live_export.h"
#include "app/live/portal_handoff_p.h"
#include "app/live/tender_cache.h"
#include "app/pdf/document.h"
#include "app/shell/shell_settings.h"
#include "tests/common/accessible.h"
#include "tests/common/event_loop_meter.h"
#include "tests/live/loopback_portal.h"

// Readable failures for Qt's strings.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest finds this overload through the namespace of Qt's string list, which is the global
// one, so it has to stay outside ovn::live. A list of ALL and DATIA prints as {"ALL", "DATIA"};
// the join supplies the inner quotes, and prepend and append the outer two.
void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << '}';
}

namespace ovn::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gui::LiveMonitorOptions;
using gui::LiveTenderModel;
using gui::LiveTenderMonitor;
using gui::LiveTenderWindow;
using ovn::testing::EventLoopMeter;
using testing::ListPage;
using testing::LoopbackPortal;
using testing::PortalOptions;

// One call of the dialogs.message hook. The parent widget is not kept, so a test can check the
// kind and wording of a box but not its owner.
struct Message {
    QMessageBox::Icon icon;
    QString text;
};

// Runs the event loop until `done` holds or `limit` passes.
template <class Pred>
bool wait_until(Pred done, std::chrono::milliseconds limit = 30s) {
    // The condition is tested before the clock, so one that already holds returns true without
    // running a single event.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is queued; without this pause the loop would
        // keep a core busy while the worker and the loopback portal need it.
        QThread::msleep(2);
    }
    return true;
}

// For work that offers no condition to wait on, such as a delayed column fit or a repaint. It
// takes the whole time given, so wait_until is the better choice wherever a result can be tested.
void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Makes a cache record whose reference number is built from the first three letters of both names:
// REWA and TEONTHAR give DEGS/REW/TEO/2025. Tests compare against that text, so a change of the
// pattern shows up in the expected cells.
LiveTenderRecord cached(const std::string& district, const std::string& lsk, const std::string& tid,
                        const std::string& closing) {
    LiveTenderRecord r;
    r.district = district;
    r.lsk = lsk;
    r.ref_no = "DEGS/" + district.substr(0, 3) + "/" + lsk.substr(0, 3) + "/2025";
    r.tender_id = tid;
    r.publish_date = "01-Jan-2026 10:00 AM";
    r.closing_date = closing;
    r.title = "Lok Seva Kendra " + lsk + " District " + district;
    r.organisation = "District Collectorate";
    r.parser_version = 2;
    return r;
}

// Each test gets its own data folder, an unshown main window and at most one monitor at a time.
// The monitor's dialogs, browser, printer and clock are replaced by hooks that write to or read
// from the members below, so a test sets an answer, clicks, and then looks at what was recorded.
class LiveGui : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep test processes running side by side out of
        // each other's folders. What an earlier process with the same number left behind is
        // removed before the folder is made.
        dir_ = fs::temp_directory_path() /
               ("ovn_live_gui_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        main_ = std::make_unique<QWidget>();
        // The download sessions are global and outlive a test. They are emptied under their lock
        // so that nothing kept from an earlier test's portal carries over into this one.
        std::lock_guard lock(PORTAL_SESSION_LOCK);
        PORTAL_DOWNLOAD_SESSIONS.clear();
    }
    void TearDown() override {
        // The monitor goes first: it was built with a pointer to the main window, and its hooks
        // use members of this fixture.
        monitor_.reset();
        main_.reset();
        // Objects handed to deleteLater wait for a deferred-delete event. Sending those now ends
        // them within the test that made them, before its folder is removed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::error_code ec;
        // Removing the contents needs owner rights on the folder, so they are restored first. Both
        // calls take an error code, which keeps a failed clean-up from throwing out of TearDown.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    LiveMonitorOptions options(const LoopbackPortal& portal) {
        LiveMonitorOptions o;
        o.data_root = dir_ / "data";
        o.org_page = portal.org_page();
        // The lambda looks up clock_ at each call instead of copying it, so a test that assigns
        // clock_ changes the time the monitor sees.
        o.clock = [this] { return clock_(); };
        // The request is recorded before the answer is given, so a cancelled save leaves a trace
        // too. save_answer_ is read at the time of the call and stays in force for later saves
        // until a test changes it.
        o.dialogs.save_file = [this](QWidget*, const QString& title, const QString& proposed,
                                     const QString& suffix, const QString& filter) {
            save_requests_.push_back({title, proposed, suffix, filter});
            return save_answer_;
        };
        o.dialogs.message = [this](QWidget*, QMessageBox::Icon icon, const QString& text) {
            messages_.push_back({icon, text});
        };
        o.dialogs.open_address = [this](const QString& a) { opened_.push_back(a); };
        // The file is recorded even when the printer is set to refuse, so printed_ counts attempts
        // and not successes.
        o.dialogs.print_file = [this](const fs::path& file) {
            printed_.push_back(file);
            return printer_accepts_;
        };
        return o;
    }

    LiveTenderMonitor& make_monitor(const LoopbackPortal& portal) {
        return make_monitor(options(portal));
    }
    LiveTenderMonitor& make_monitor(LiveMonitorOptions o) {
        // The new monitor is built before the assignment destroys the previous one. References to
        // the old monitor and to its window must not be used after this.
        monitor_ = std::make_unique<LiveTenderMonitor>(std::move(o), main_.get());
        // The monitor is a child of the main window; the test owns it instead.
        monitor_->setParent(nullptr);
        return *monitor_;
    }

    // Opens the window and waits for the refresh it starts.
    LiveTenderWindow& open_and_refresh(LiveTenderMonitor& m, bool expect_ok = true) {
        // The lambda below writes to these locals by reference, so the connection has to be cut
        // before the function returns. The monitor lives on and will emit the signal again for
        // later refreshes.
        bool finished = false, ok = false;
        auto c = QObject::connect(&m, &LiveTenderMonitor::refresh_finished, [&](bool result) {
            finished = true;
            ok = result;
        });
        // Opening the window is what starts the refresh, and the signal is connected beforehand so
        // that its end cannot be missed.
        m.show_live_tenders();
        EXPECT_TRUE(wait_until([&] { return finished; })) << "refresh did not end";
        QObject::disconnect(c);
        EXPECT_EQ(ok, expect_ok);
        // The reference is good until the window is closed and its deferred deletion has run;
        // after that window() gives null.
        return *m.window();
    }

    // Refreshes through the button, which counts as the operator's own request: a failure then
    // brings a message box, unlike the refresh that opening the window starts. The window must
    // already be open. A refresh that does not end in time fails the test and returns false.
    bool refresh_now(LiveTenderMonitor& m) {
        bool finished = false, ok = false;
        auto c = QObject::connect(&m, &LiveTenderMonitor::refresh_finished, [&](bool result) {
            finished = true;
            ok = result;
        });
        m.window()->ui().refresh->click();
        EXPECT_TRUE(wait_until([&] { return finished; }));
        QObject::disconnect(c);
        return ok;
    }

    // Runs `act` and waits for the monitor to report the end of one action. The connection is made
    // first, so an action that finishes while `act` is still running is seen as well. Use it for
    // actions that end with action_finished; for others the wait runs into its 30 s limit.
    void wait_for_action(LiveTenderMonitor& m, const std::function<void()>& act) {
        bool done = false;
        auto c = QObject::connect(&m, &LiveTenderMonitor::action_finished, [&] { done = true; });
        act();
        EXPECT_TRUE(wait_until([&] { return done; }));
        QObject::disconnect(c);
    }

    // Lists the IDs in display order and after the search and district filters, so comparing the
    // result checks filtering and sorting together.
    static std::vector<std::string> shown_ids(const LiveTenderWindow& w) {
        std::vector<std::string> ids;
        for (const auto& r : w.live_visible_records())
            ids.push_back(r.tender_id);
        return ids;
    }

    static QString status_line(const LiveTenderWindow& w) { return w.ui().status->text(); }

    // The fields stand in the order in which the save_file hook fills them by aggregate
    // initialization; moving one would mix up the recorded texts.
    struct SaveRequest {
        QString title, proposed, suffix, filter;
    };

    fs::path dir_;
    std::unique_ptr<QWidget> main_;
    // Members are destroyed in reverse order, so the clock and the recorded lists below would go
    // before this monitor, whose hooks use them. TearDown therefore resets it by hand while they
    // still exist.
    std::unique_ptr<LiveTenderMonitor> monitor_;
    std::function<LocalTime()> clock_ = local_now;
    std::vector<SaveRequest> save_requests_;
    // Left unset, this is the answer of a cancelled file dialog.
    QString save_answer_;
    std::vector<Message> messages_;
    std::vector<QString> opened_;
    std::vector<fs::path> printed_;
    bool printer_accepts_ = true;
};

TEST_F(LiveGui, OpensOnTheCacheThenRefreshesFromThePortal) {
    LoopbackPortal portal;
    save_live_tender_cache({cached("REWA", "TEONTHAR", "2025_DCREW_1_1", "20-Jan-2030 05:00 PM"),
                            cached("GUNA", "ARON", "2025_DCGUN_2_1", "21-Jan-2030 05:00 PM")},
                           dir_ / "data");
    // The save call takes no time from the test, so the stamp it wrote is read back from the cache
    // to know what the window has to show.
    const std::string saved_at = load_live_tender_cache(dir_ / "data").saved_at;
    auto& m = make_monitor(portal);
    m.load_live_cache_into_memory();
    EXPECT_EQ(m.state().status(), "OFFLINE CACHE");
    std::string last = saved_at;
    // The state shows the stamp with a blank as its eleventh character. In an ISO time such as
    // 2026-01-05T10:00:00 that is the T between date and time.
    last[10] = ' ';
    EXPECT_EQ(m.state().last_updated(), last);

    bool refreshing_seen = false;
    QObject::connect(&m, &LiveTenderMonitor::status_changed, [&] {
        refreshing_seen = refreshing_seen || m.state().status() == "REFRESHING";
    });
    m.show_live_tenders();
    LiveTenderWindow* w = m.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("LIVE LSK TENDERS - MP Tenders - Orvane By OVN"));
    // The cached list is shown at once, while the refresh runs on a worker.
    EXPECT_EQ(shown_ids(*w), (std::vector<std::string>{"2025_DCREW_1_1", "2025_DCGUN_2_1"}));
    // These checks stand before the first wait_until on purpose. Running the event loop earlier
    // could let the refresh finish and replace the cached rows and the REFRESHING status.
    EXPECT_TRUE(m.state().refreshing());
    EXPECT_TRUE(refreshing_seen);
    EXPECT_TRUE(status_line(*w).startsWith(
        QStringLiteral("Source: REFRESHING   |   Last Updated: ") + QString::fromStdString(last)));

    // The state is polled here instead of waiting for refresh_finished, because the refresh is
    // already under way and a connection made this late might miss its end.
    ASSERT_TRUE(wait_until([&] { return !m.state().refreshing(); }));
    EXPECT_EQ(m.state().status(), "SESSION REFRESHED");
    EXPECT_EQ(w->live_visible_records().size(), 8u);
    EXPECT_EQ(w->live_visible_records().front().lsk, "KOLAR ROAD");
    EXPECT_EQ(status_line(*w).toStdString(),
              "Source: SESSION REFRESHED   |   Last Updated: " + m.state().last_updated() +
                  "   |   8 active LSK tender(s)");
    EXPECT_EQ(w->ui().next->text().toStdString(), "Next Auto Refresh: " + m.state().next_refresh());
    // The cache now holds the refreshed list; a background refresh shows no box.
    EXPECT_EQ(load_live_tender_cache(dir_ / "data").records.size(), 8u);
    EXPECT_TRUE(messages_.empty());
}

// Takes each kind of portal failure through a background refresh and then the operator's refresh.
// Both must leave the rows and the cache file alone; they differ in whether a box appears.
TEST_F(LiveGui, FailedRefreshKeepsTheListAndSaysWhy) {
    struct Case {
        const char* name;
        PortalOptions portal;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"HTTP error", {.list = ListPage::ServerError}, "HTTP Error 500: "},
        {"CAPTCHA",
         {.list = ListPage::Captcha},
         "MP Tenders returned no LSK rows and appears to require CAPTCHA. Cached data will "
         "remain available."},
        {"a list of no LSK rows",
         {.list = ListPage::NoLskRows},
         "No active LSK tender rows were found under District Collectorate. Cached data will "
         "remain available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so recorded boxes and the data folder of the case before
        // are cleared for a clean start.
        messages_.clear();
        fs::remove_all(dir_ / "data");
        LoopbackPortal portal(c.portal);
        save_live_tender_cache(
            {cached("REWA", "TEONTHAR", "2025_DCREW_1_1", "20-Jan-2030 05:00 PM")}, dir_ / "data");
        // The raw bytes are kept, not the parsed records: a failed refresh that rewrote the same
        // tenders with a new time stamp would be noticed too.
        const std::string before = read_whole_file(live_tender_cache_file(dir_ / "data"));
        auto& m = make_monitor(portal);
        m.load_live_cache_into_memory();
        auto& w = open_and_refresh(m, false);
        EXPECT_EQ(m.state().status(), "OFFLINE CACHE");
        EXPECT_EQ(shown_ids(w), std::vector<std::string>{"2025_DCREW_1_1"});
        EXPECT_TRUE(status_line(w).startsWith(QStringLiteral("Source: OFFLINE CACHE   |   ")));
        EXPECT_TRUE(status_line(w).contains(QString::fromStdString(c.failure)))
            << status_line(w).toStdString();
        EXPECT_TRUE(messages_.empty()) << "a background refresh reports no box";

        // The operator's own refresh says why in a warning over the window.
        EXPECT_FALSE(refresh_now(m));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(messages_[0].text.startsWith(
            QStringLiteral("Live MP Tenders refresh could not complete.\n\n")));
        EXPECT_TRUE(messages_[0].text.contains(QString::fromStdString(c.failure)));
        EXPECT_TRUE(messages_[0].text.endsWith(
            QStringLiteral("\n\nLast successful cached data is still shown.")));
        EXPECT_EQ(shown_ids(w), std::vector<std::string>{"2025_DCREW_1_1"});
        EXPECT_EQ(read_whole_file(live_tender_cache_file(dir_ / "data")), before);
        // The portal of this case ends with the loop body and the next case removes the data
        // folder, so the monitor using both has to go first.
        monitor_.reset();
    }
}

TEST_F(LiveGui, OneRefreshAtATimeAndTheTimerGoesOn) {
    // One detail page stalls for the whole detail time-out, so the refresh lasts.
    LoopbackPortal portal(PortalOptions{.slow_detail = true});
    auto o = options(portal);
    // The first refresh starts after 10 ms and is held up by the 1 s time-out of the stalled page.
    // With a tick every 400 ms, further ticks fall into that refresh and must not open a second
    // session.
    o.first_refresh_ms = 10;
    o.refresh_ms = 400;
    o.detail_timeout_seconds = 1;
    auto& m = make_monitor(std::move(o));
    // Counted when the first refresh ends: the next tick may start a session soon after.
    int sessions_at_first_end = -1;
    std::string status_at_first_end;
    QObject::connect(&m, &LiveTenderMonitor::refresh_finished, &m, [&](bool) {
        // The counter starts at -1, so a value of 0 or more means the first end has been recorded.
        // Later refreshes, which the timer keeps starting, must not overwrite it.
        if (sessions_at_first_end >= 0)
            return;
        sessions_at_first_end = portal.sessions_opened();
        status_at_first_end = m.state().status();
    });
    m.start_auto_refresh();
    ASSERT_TRUE(wait_until([&] { return m.state().refreshing(); }, 5s));
    // Asked for while a refresh is running, this request has to be dropped. The session count of 1
    // below would become 2 if it were carried out or run alongside.
    m.refresh_live_tenders(false);
    m.show_live_tenders();  // the window's own refresh too
    ASSERT_TRUE(wait_until([&] { return sessions_at_first_end >= 0; }));
    EXPECT_EQ(sessions_at_first_end, 1);
    // The stalled detail page costs its time-out but does not make the refresh as a whole fail.
    EXPECT_EQ(status_at_first_end, "SESSION REFRESHED");
    // The next tick comes whatever the refresh did.
    ASSERT_TRUE(wait_until([&] { return portal.sessions_opened() >= 2; }, 20s));
}

TEST_F(LiveGui, SearchAndDistrictFilter) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    m.load_live_cache_into_memory();
    {
        // The block keeps this reference from being used after the window has been closed and
        // deleted below.
        auto& w = open_and_refresh(m);
        // The choices were fixed when the window opened on an empty cache.
        EXPECT_EQ(w.ui().district->count(), 1);
        w.close();
    }
    // Closing only schedules the window's deletion. Once the event is delivered, the monitor must
    // have dropped its pointer, so that the next call builds a new window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.window(), nullptr);

    // The new window opens on the tenders the first refresh left in memory, so the district
    // choices can be filled: ALL, then seven names in alphabetical order for eight tenders, two of
    // them in DATIA.
    m.show_live_tenders();
    LiveTenderWindow& w = *m.window();
    QStringList choices;
    for (int i = 0; i < w.ui().district->count(); ++i)
        choices << w.ui().district->itemText(i);
    EXPECT_EQ(choices, (QStringList{"ALL", "BHOPAL", "DATIA", "DEWAS", "NARMADAPURAM", "RAJGARH",
                                    "SEHORE", "VIDISHA"}));

    w.ui().search->setText(QStringLiteral("482311"));
    EXPECT_EQ(shown_ids(w), std::vector<std::string>{"2025_DCRAJ_482311_1"});
    // A word of the title, which the list does not show.
    w.ui().search->setText(QStringLiteral("r\u00E9gie"));
    EXPECT_EQ(shown_ids(w), std::vector<std::string>{"2025_DCRAJ_482311_1"});
    w.ui().search->clear();
    w.ui().district->setCurrentText(QStringLiteral("DATIA"));
    EXPECT_EQ(shown_ids(w),
              (std::vector<std::string>{"2025_DCDAT_483002_1", "2025_DCDAT_483001_1"}));
    // Search and district apply together and letter case does not matter: of the two DATIA rows
    // only the one for SEONDHA is left.
    w.ui().search->setText(QStringLiteral("seondha"));
    EXPECT_EQ(shown_ids(w), std::vector<std::string>{"2025_DCDAT_483002_1"});
    // KHILCHIPUR is in RAJGARH, so with DATIA still chosen no row can satisfy both filters.
    w.ui().search->setText(QStringLiteral("khilchipur"));
    EXPECT_TRUE(shown_ids(w).empty());
    EXPECT_EQ(w.model()->rowCount(), 0);
    // Opening the second window started another refresh. It is waited for here because the portal
    // it reads from ends with this function, before TearDown removes the monitor.
    ASSERT_TRUE(wait_until([&] { return !m.state().refreshing(); }));
}

TEST_F(LiveGui, RowsShowStatusColoursAndTheTimeRunsDown) {
    // The portal fails on purpose, so the four cached rows with their chosen closing times stay in
    // the list.
    LoopbackPortal portal(PortalOptions{.list = ListPage::ServerError});
    const LocalTime start = to_local_time(PortalDateTime{2026, 1, 10, 12, 0});
    LocalTime now = start;
    // The clock reads the local variable by reference, so assigning to `now` further down moves
    // the monitor's time without any real waiting.
    clock_ = [&now] { return now; };
    // Seen from 10 January, 12:00, these close in 30 hours (1d 6h), in 5h 20m, in 2d 5h, and three
    // days ago. They are saved out of order; the model lists them by closing time, so the last one
    // saved becomes row 0.
    save_live_tender_cache({cached("REWA", "TEONTHAR", "2025_DCREW_1_1", "11-Jan-2026 06:00 PM"),
                            cached("GUNA", "ARON", "2025_DCGUN_2_1", "10-Jan-2026 05:20 PM"),
                            cached("DATIA", "VERIFY", "2025_DCDAT_3_1", "12-Jan-2026 05:00 PM"),
                            cached("SIDHI", "KUSMI", "2025_DCSID_4_1", "07-Jan-2026 12:00 PM")},
                           dir_ / "data");
    auto o = options(portal);
    // The cells are worked out anew every 20 ms, so a change of the clock shows soon after the
    // event loop runs.
    o.retime_ms = 20;
    auto& m = make_monitor(std::move(o));
    m.load_live_cache_into_memory();
    auto& w = open_and_refresh(m, false);
    const auto* model = w.model();
    auto cell = [&](int row, int col) {
        return model->data(model->index(row, col)).toString().toStdString();
    };
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(cell(0, 6), "EXPIRED - 3d ago");
    EXPECT_EQ(cell(1, 6), "URGENT - 5h 20m left");
    EXPECT_EQ(cell(2, 6), "ACTIVE - 1d 6h left");
    // VERIFY stands in place of a missing LSK name, and the reference number is added so that the
    // row can still be told apart from others like it.
    EXPECT_EQ(cell(3, 1), "VERIFY (Ref DEGS/DAT/VER/2025)");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0x77, 0x77, 0x77));
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xe4, 0xe4, 0xe4));
    EXPECT_EQ(model->data(model->index(1, 3), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xff, 0xd6, 0xcc));
    // The row to be verified is coloured although its tender is still open. A plain active row has
    // no background at all, which the model reports as an invalid value and not as white.
    EXPECT_EQ(model->data(model->index(3, 2), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xff, 0xf3, 0xb0));
    EXPECT_FALSE(model->data(model->index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model->data(model->index(2, 6), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("LSK Name"));

    // Six hours later, without a refresh.
    now = start + 6h;
    // At 18:00 the tender that closed at 17:20 is 40 minutes past. Less than a day ago gives plain
    // EXPIRED, without the "ago" part.
    ASSERT_TRUE(wait_until([&] { return cell(1, 6) == "EXPIRED"; }, 5s)) << cell(1, 6);
    // Exactly 24 hours are left here (18:00 to 18:00 the next day), and that still counts as
    // ACTIVE.
    EXPECT_EQ(cell(2, 6), "ACTIVE - 1d 0h left");
    EXPECT_EQ(model->data(model->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xe4, 0xe4, 0xe4));
    now = start + 24h;
    // The clock is now at 11 January, 12:00, and the tender closes at 18:00 that day: 6h 0m left,
    // which has turned from ACTIVE to URGENT.
    ASSERT_TRUE(wait_until([&] { return cell(2, 6) == "URGENT - 6h 0m left"; }, 5s)) << cell(2, 6);
}

// The model test checks which colours are offered; this one reads pixels of the grabbed window, so
// it also notices a style or delegate that paints over them.
TEST_F(LiveGui, WindowPaintsTheRowColours) {
    LoopbackPortal portal;
    // The fixed time decides the colours: on 5 January at 10:00, a tender closing at 5 PM the same
    // day has 7 hours left and is urgent.
    const LocalTime now = to_local_time(PortalDateTime{2026, 1, 5, 10, 0});
    clock_ = [now] { return now; };
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    w.resize(1360, 760);
    settle(300);
    const QImage shot = w.grab().toImage();
    // Set OVN_LIVE_WINDOW_PNG to keep the picture (the README's screenshot).
    const QString keep = qEnvironmentVariable("OVN_LIVE_WINDOW_PNG");
    if (!keep.isEmpty())
        shot.save(keep);

    const auto* model = w.model();
    auto painted = [&](int row) {
        // Inside the reference cell, clear of its text.
        const QRect cell = w.ui().tree->visualRect(model->index(row, 2));
        // visualRect is relative to the tree's viewport while the picture shows the whole window,
        // so the point is translated first. It lies 3 pixels in from the right edge and 2 below
        // the top.
        const QPoint at = w.ui().tree->viewport()->mapTo(&w, cell.topRight() + QPoint(-3, 2));
        // The grabbed image is measured in device pixels. On a screen with ratio 2, the window
        // point (100, 50) is found at (200, 100).
        return QColor(shot.pixel(at * shot.devicePixelRatio()));
    };
    struct Expected {
        const char* tender_id;
        QColor colour;
    };
    const Expected rows[] = {
        {"2025_DCBPL_482512_1", QColor(0xe4, 0xe4, 0xe4)},  // closed on the 2nd
        {"2025_DCRAJ_482311_1", QColor(0xff, 0xd6, 0xcc)},  // closes at 5 PM today
        {"2025_DCSEH_482905_1", QColor(0xff, 0xf3, 0xb0)},  // no LSK name
    };
    for (const auto& e : rows) {
        // -1 marks a tender that is not in the list, so its absence is reported by its ID instead
        // of reading the colour of a wrong row.
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->record(r).tender_id == e.tender_id)
                row = r;
        }
        ASSERT_GE(row, 0) << e.tender_id;
        EXPECT_EQ(painted(row), e.colour) << e.tender_id;
    }
}

// Two buttons sharing an Alt letter would make the shortcut ambiguous, and neither would be
// clicked directly. The test gathers the letters of all push buttons in the window and then tries
// one of them for real.
TEST_F(LiveGui, ButtonsHaveTheirOwnAltLetters) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    std::set<int> letters;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        ASSERT_FALSE(key.isEmpty()) << b->text().toStdString();
        // insert reports false in `second` when the key is already in the set, so the failure
        // names the later of the two buttons that share a letter.
        EXPECT_TRUE(letters.insert(key[0].toCombined()).second) << b->text().toStdString();
        EXPECT_FALSE(b->accessibleName().contains(QLatin1Char('&'))) << b->text().toStdString();
    }
    // Guards against a search that finds hardly any buttons and would pass the loop above without
    // proving much.
    EXPECT_GE(letters.size(), 8u);
    // Alt+I copies the selected row's tender ID.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ui().search->setText(QStringLiteral("2025_DCRAJ_482311_1"));
    w.select_row(0);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The key goes to the window, not to the button, so that it takes Qt's normal route for
    // shortcuts. That needs the active window waited for above.
    QTest::keyClick(w.windowHandle(), Qt::Key_I, Qt::AltModifier);
    // A shortcut clicks the button with a short press animation, so the copy happens a moment
    // later and has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->text() == QStringLiteral("2025_DCRAJ_482311_1"); },
        5000));
}

TEST_F(LiveGui, CopyActions) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    QClipboard* cb = QApplication::clipboard();

    // Nothing selected.
    cb->setText(QStringLiteral("before"));
    w.ui().copy_id->click();
    w.ui().copy_row->click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages_[0].text, QStringLiteral("Select a row with a valid Tender ID first."));
    EXPECT_EQ(messages_[1].text, QStringLiteral("Select a row first."));
    // The marker text put on the clipboard before the clicks is still there: a refused copy must
    // not empty or replace what the user had.
    EXPECT_EQ(cb->text(), QStringLiteral("before"));

    w.ui().search->setText(QStringLiteral("2025_DCRAJ_482311_1"));
    w.select_row(0);
    w.ui().copy_id->click();
    EXPECT_EQ(cb->text(), QStringLiteral("2025_DCRAJ_482311_1"));
    EXPECT_EQ(status_line(w), QStringLiteral("Copied Tender ID: 2025_DCRAJ_482311_1"));
    w.ui().copy_row->click();
    // The copied row has the six record fields, separated by tabs so that they fall into cells
    // when pasted into a spreadsheet. The worked-out time left is not among them.
    EXPECT_EQ(cb->text(), QStringLiteral("RAJGARH\tKHILCHIPUR\tDEGS/RJG/LSK/2025/118\t"
                                         "2025_DCRAJ_482311_1\t12-Dec-2025 10:30 AM\t05-Jan-2026 "
                                         "05:00 PM"));
    EXPECT_EQ(status_line(w).toStdString(), LIVE_COPY_ROW_DONE);

    // Ctrl+C on the list copies the tender ID.
    cb->clear();
    w.ui().tree->setFocus();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Focus is set once more after activation, because becoming active can move it; the copy keys
    // below are meant for the list.
    w.ui().tree->setFocus();
    QTest::keyClick(w.ui().tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), QStringLiteral("2025_DCRAJ_482311_1"));
    // Emptied in between, so that the second key combination has to fill the clipboard itself.
    cb->clear();
    QTest::keyClick(w.ui().tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cb->text(), QStringLiteral("2025_DCRAJ_482311_1"));

    // The copy menu of a row without an LSK name.
    w.ui().search->setText(QStringLiteral("2025_DCSEH_482905_1"));
    QMenu* menu = w.live_tender_copy_menu(0);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    // Each entry names the value it will copy, so this comparison also fixes the order of fields
    // that the index used below relies on.
    EXPECT_EQ(
        texts,
        (QStringList{
            "Copy District (SEHORE)", "Copy LSK Name (VERIFY)", "Copy Ref. No. (DEGS/SEH/2025/12)",
            "Copy Tender ID (2025_DCSEH_482905_1)", "Copy Publish Date (19-Dec-2025 04:45 PM)",
            "Copy Closing Date (12-Jan-2026 06:00 PM)", "--", "Copy Full Row (all fields)"}));
    EXPECT_EQ(w.model()->data(w.model()->index(0, 1)).toString(),
              QStringLiteral("VERIFY (Ref DEGS/SEH/2025/12)"));
    // Entry 1 is the LSK name. It copies plain VERIFY, without the reference number that the list
    // cell adds for display.
    menu->actions()[1]->trigger();
    EXPECT_EQ(cb->text(), QStringLiteral("VERIFY"));
    EXPECT_EQ(status_line(w), QStringLiteral("Copied LSK Name: VERIFY"));
    // The menu is returned to the caller, who has to delete it.
    delete menu;

    // A field the record does not have.
    w.copy_live_tender_field("opening_date", "Opening Date");
    // The wording is put together from the label passed as second argument.
    EXPECT_EQ(messages_.back().text, QStringLiteral("Select a row with a Opening Date first."));
}

TEST_F(LiveGui, ExportsTakeTheRowsShown) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    // Matches part of the reference numbers of the two DATIA tenders in lower case, so every
    // export below has two rows to take and six to leave out.
    w.ui().search->setText(QStringLiteral("dat/2025"));
    ASSERT_EQ(w.live_visible_records().size(), 2u);
    const auto shown = w.live_visible_records();
    const LocalTime today = local_now();

    // Cancelled: nothing written, no box.
    w.ui().export_csv->click();
    ASSERT_EQ(save_requests_.size(), 1u);
    EXPECT_EQ(save_requests_[0].title, QStringLiteral("Save Live LSK Tenders as Excel (CSV)"));
    EXPECT_EQ(save_requests_[0].proposed.toStdString(), live_export_file_name(".csv", today));
    EXPECT_EQ(save_requests_[0].suffix, QStringLiteral("csv"));
    EXPECT_EQ(save_requests_[0].filter, QStringLiteral("Excel-compatible CSV (*.csv)"));
    EXPECT_TRUE(messages_.empty());

    const fs::path csv = dir_ / "tenders.csv";
    save_answer_ = QString::fromStdString(csv.string());
    w.ui().export_csv->click();
    // The CSV is written during the click, so it can be read right away. The PDF and print actions
    // further down end later and go through wait_for_action.
    EXPECT_EQ(read_whole_file(csv), live_tenders_csv(shown));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages_[0].text.toStdString(),
              "2 tender(s) exported.\nOpens directly in Excel:\n\n" + csv.string());

    const fs::path pdf = dir_ / "tenders.pdf";
    save_answer_ = QString::fromStdString(pdf.string());
    wait_for_action(m, [&] { w.ui().save_pdf->click(); });
    EXPECT_EQ(save_requests_.back().title, QStringLiteral("Save Live LSK Tenders as PDF"));
    EXPECT_EQ(save_requests_.back().filter, QStringLiteral("PDF file (*.pdf)"));
    EXPECT_EQ(save_requests_.back().proposed.toStdString(), live_export_file_name(".pdf", today));
    EXPECT_EQ(messages_.back().text.toStdString(),
              "Live LSK Tenders saved as PDF:\n" + pdf.string());
    ASSERT_FALSE(opened_.empty());
    EXPECT_EQ(opened_.back(), QUrl::fromLocalFile(QString::fromStdString(pdf.string())).toString());
    EXPECT_TRUE(printed_.empty());
    {
        // The block closes the document before printing, which saves to the same path again.
        const auto doc = pdf::Document::open(pdf);
        ASSERT_EQ(doc.page_count(), 1);
        const std::string text = doc.page_text(0);
        EXPECT_NE(text.find("2 tender(s) listed"), std::string::npos);
        EXPECT_NE(text.find("2025_DCDAT_483001_1"), std::string::npos);
        EXPECT_NE(text.find("VERIFY (Ref DEGS/DAT/2025/5)"), std::string::npos);
        // A tender hidden by the search must not reach the PDF: an export follows the rows shown,
        // not the whole list.
        EXPECT_EQ(text.find("2025_DCRAJ_482311_1"), std::string::npos);
    }

    // Print: sent to the printer, or saved and opened when it cannot be.
    opened_.clear();
    // save_answer_ still holds the PDF path, so printing saves there first and then hands that
    // file to the printer hook.
    wait_for_action(m, [&] { w.ui().print->click(); });
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0], pdf);
    EXPECT_EQ(messages_.back().text.toStdString(),
              "PDF saved and sent to your default printer:\n" + pdf.string());
    EXPECT_TRUE(opened_.empty());
    printer_accepts_ = false;
    wait_for_action(m, [&] { w.ui().print->click(); });
    // The refused attempt is counted as well, which shows that the printer was tried before the
    // file was opened instead.
    EXPECT_EQ(printed_.size(), 2u);
    EXPECT_EQ(messages_.back().text.toStdString(),
              "Live LSK Tenders saved as PDF:\n" + pdf.string());
    EXPECT_EQ(opened_.size(), 1u);

    // Files that cannot be written.
    messages_.clear();
    save_answer_ = QString::fromStdString((dir_ / "no-such-folder" / "x.csv").string());
    w.ui().export_csv->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(
        messages_[0].text.startsWith(QStringLiteral("Could not create the Excel/CSV file:\n")));
    save_answer_ = QString::fromStdString((dir_ / "no-such-folder" / "x.pdf").string());
    wait_for_action(m, [&] { w.ui().save_pdf->click(); });
    // That the wait ended at all shows that a failed PDF also reports action_finished; a caller
    // waiting for the signal is not left hanging.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(messages_[1].text.startsWith(QStringLiteral("Could not create the PDF:\n")));
    EXPECT_EQ(shown_ids(w).size(), 2u);

    // A search that shows nothing: a warning, and no file is asked for.
    messages_.clear();
    const auto asked = save_requests_.size();
    w.ui().search->setText(QStringLiteral("no such tender"));
    // No wait is needed here: all three buttons refuse an empty list during the click, before any
    // file dialog or background work.
    for (QPushButton* b : {w.ui().export_csv, w.ui().save_pdf, w.ui().print})
        b->click();
    ASSERT_EQ(messages_.size(), 3u);
    for (const auto& msg : messages_) {
        EXPECT_EQ(msg.icon, QMessageBox::Warning);
        EXPECT_EQ(msg.text,
                  QStringLiteral("No tenders to export. Refresh or clear filters first."));
    }
    EXPECT_EQ(save_requests_.size(), asked);
}

TEST_F(LiveGui, HandsTendersToTheBrowser) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);

    w.ui().open_tender->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages_[0].text, QStringLiteral("Select a live tender row first."));

    w.ui().search->setText(QStringLiteral("2025_DCRAJ_482311_1"));
    w.select_row(0);
    wait_for_action(m, [&] { w.ui().open_tender->click(); });
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(opened_[0].contains(QStringLiteral(";jsessionid=")));
    EXPECT_TRUE(opened_[0].contains(QStringLiteral("tid=101")));

    // A double-click on a row opens the collectorate's whole list.
    const QRect r = w.ui().tree->visualRect(w.model()->index(0, 0));
    // Counts the view's own signal, to prove that the hand-made mouse events below amount to
    // exactly one double-click on a row.
    int dbl = 0;
    QObject::connect(w.ui().tree, &QTreeView::doubleClicked, [&] { ++dbl; });
    wait_for_action(m, [&] {
        QWidget* vp = w.ui().tree->viewport();
        const QPointF at(r.center());
        // Qt delivers a double-click as press, release, double-click, release. The view compares
        // the row of the double-click with the one pressed before, so the first press cannot be
        // left out.
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // A release event lists the buttons still held, and the one just let go is no longer
            // among them.
            const bool down = t != QEvent::MouseButtonRelease;
            QMouseEvent e(t, at, vp->mapToGlobal(at), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
    });
    EXPECT_EQ(dbl, 1);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_TRUE(opened_[1].contains(QStringLiteral(";jsessionid=")));
    EXPECT_TRUE(opened_[1].contains(QStringLiteral("page=FrontEndTendersByOrganisation")))
        << opened_[1].toStdString();
    // The flag that marks a hand-off in progress must be back to false, ready for the next one.
    EXPECT_FALSE(m.collectorate_opening());
}

TEST_F(LiveGui, HeaderLinksAndThePortalButton) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::ServerError});
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m, false);
    w.ui().open_portal->click();
    ASSERT_EQ(opened_.size(), 1u);
    // The organisation page itself, without a session.
    EXPECT_EQ(opened_[0].toStdString(), portal.org_page());
    // Each link is one Tab stop, opened with Enter from the keyboard.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    std::map<QString, QString> links;
    std::map<QWidget*, int> stops;
    // The search box is the starting point of a walk round the window with Tab. The walk ends when
    // focus comes back to it, and 60 steps bound the loop should that not happen.
    w.ui().search->setFocus(Qt::TabFocusReason);
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        // Counted before the check for the starting point, so that widget gets its 1 on the
        // return. A higher count for any widget means focus was caught in a smaller circle.
        ++stops[at];
        if (at == first)
            break;
        // A link is told apart by having an accessible description without being a push button;
        // other stops are passed over without pressing Enter.
        if (at->accessibleDescription().isEmpty() || qobject_cast<QPushButton*>(at))
            continue;
        const auto before = opened_.size();
        QTest::keyClick(w.windowHandle(), Qt::Key_Return);
        // One more address than before means that Enter opened this link, and opened it once.
        ASSERT_EQ(opened_.size(), before + 1) << at->accessibleDescription().toStdString();
        links[at->accessibleDescription()] = opened_.back();
    }
    for (const auto& [widget, count] : stops) {
        EXPECT_EQ(count, 1) << widget->metaObject()->className() << " "
                            << widget->accessibleDescription().toStdString();
    }
    auto q = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    const std::map<QString, QString> expected = {
        {"Maker's web site", q(shell::OVN_WEBSITE_URL)},
        {"Mobile / WhatsApp", q(shell::messaging_link(shell::OVN_CONTACT_MOBILE))},
        {"Email", q(shell::mail_link(shell::OVN_CONTACT_EMAIL))},
        {"Website", q(shell::OVN_WEBSITE_URL)},
        {"All Tender List", q(shell::OVN_TENDER_MONITOR_URL)},
        {"Download", q(shell::OVN_DOWNLOAD_URL)},
    };
    // Comparing whole maps catches a missing link, an extra one and a wrong address alike.
    EXPECT_EQ(links, expected);
}

TEST_F(LiveGui, ThePortalAddressComesFromTheEnvironment) {
    LoopbackPortal portal;
    ::setenv(PORTAL_URL_ENV, portal.base().c_str(), 1);
    // options() fills in the organisation page itself, which would hide the environment. The next
    // line therefore replaces it with that of default options made while the variable is still
    // set.
    LiveMonitorOptions o = options(portal);
    o.org_page = LiveMonitorOptions{}.org_page;  // the default, as the application takes it
    ::unsetenv(PORTAL_URL_ENV);
    // The variable is already gone here, so the address must have been read when the options were
    // built and is not looked up again later.
    EXPECT_EQ(o.org_page, portal.org_page());
    auto& m = make_monitor(std::move(o));
    auto& w = open_and_refresh(m, true);
    EXPECT_FALSE(w.live_visible_records().empty());
    w.ui().open_portal->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].toStdString(), portal.org_page());
    // Without it, the built-in address.
    EXPECT_EQ(LiveMonitorOptions{}.org_page, live_tender_org_page(ORVANE_PORTAL_URL));
}

TEST_F(LiveGui, ScreenReaderMeetsAWindowAndReadsItsStatusLines) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::ServerError});
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m, false);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), w.windowTitle());
    for (const char* description : {"Live tender source status", "Next automatic refresh"}) {
        const auto found =
            ovn::testing::widgets_described_as<QLabel>(&w, QString::fromLatin1(description));
        // Exactly one label per description: with none a screen reader could not find the line,
        // and with two it could not tell them apart.
        ASSERT_EQ(found.size(), 1u) << description;
        EXPECT_FALSE(found.front()->text().isEmpty()) << description;
        // The text offered to a screen reader has to be the visible one, not just the fixed
        // description.
        EXPECT_EQ(ovn::testing::accessible_text(found.front()), found.front()->text())
            << description;
    }
}

TEST_F(LiveGui, HandOffFailuresAreWarnings) {
    // Without a session cookie the portal's session-bound links lead nowhere.
    LoopbackPortal portal(PortalOptions{.set_cookie = false});
    save_live_tender_cache(
        {cached("RAJGARH", "KHILCHIPUR", "2025_DCRAJ_482311_1", "05-Jan-2030 05:00 PM")},
        dir_ / "data");
    auto& m = make_monitor(portal);
    m.load_live_cache_into_memory();
    // Without the cookie the refresh fails too, so the row to select comes from the cache.
    auto& w = open_and_refresh(m, false);
    messages_.clear();
    wait_for_action(m, [&] { m.open_live_collectorate(); });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              QStringLiteral("District Collectorate could not be opened. Please try again after "
                             "checking your connection."));
    w.select_row(0);
    wait_for_action(m, [&] { w.ui().open_tender->click(); });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].icon, QMessageBox::Warning);
    EXPECT_EQ(messages_[1].text,
              QStringLiteral("The selected tender could not be identified uniquely in a fresh "
                             "portal session. Refresh the list and select it again."));
    // No address may be opened when a hand-off fails; the warning is all the user gets.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(LiveGui, ToolTipShowsTextTooWideForItsColumn) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::ServerError});
    auto record = cached("REWA", "TEONTHAR", "2025_DCREW_1_1", "20-Jan-2030 05:00 PM");
    // Long enough to be wider than its column after the fit, while the district name in the same
    // row is short and fits.
    record.ref_no =
        "DEGS/REWA/LSK/TEONTHAR/OPERATOR-SELECTION/2025-26/118/REV-2/CORRIGENDUM-1/"
        "ADDENDUM-3/FINAL";
    save_live_tender_cache({record}, dir_ / "data");
    auto& m = make_monitor(portal);
    m.load_live_cache_into_memory();
    auto& w = open_and_refresh(m, false);
    settle(200);  // the column fit
    const QRect ref = w.ui().tree->visualRect(w.model()->index(0, 2));
    const QRect district = w.ui().tree->visualRect(w.model()->index(0, 0));
    w.live_tree_hover(ref.center());
    ASSERT_NE(w.tooltip(), nullptr);
    EXPECT_EQ(w.tooltip()->text().toStdString(), record.ref_no);
    EXPECT_LE(w.tooltip()->width(), 420 + 14);
    w.live_tree_hover(district.center());
    // Moving to a cell whose text fits takes the earlier tooltip away instead of leaving it over
    // the wrong cell.
    EXPECT_EQ(w.tooltip(), nullptr);
    w.live_tree_hover(ref.center());
    ASSERT_NE(w.tooltip(), nullptr);
    // Mouse events of an item view arrive at its viewport, so the leave event is sent there and
    // not to the tree.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.ui().tree->viewport(), &leave);
    EXPECT_EQ(w.tooltip(), nullptr);
}

TEST_F(LiveGui, ColumnsFitTheirTextsAndTheList) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    w.resize(1700, 700);
    settle(300);
    const QHeaderView* h = w.ui().tree->header();
    int sum = 0;
    for (int k = 0; k < h->count(); ++k) {
        EXPECT_GE(h->sectionSize(k), 50);
        sum += h->sectionSize(k);
    }
    // Wider than the texts need: the columns share the list's width.
    EXPECT_EQ(sum, w.ui().tree->viewport()->width() - 4);
    w.resize(700, 500);
    settle(300);
    int narrow_sum = 0;
    for (int k = 0; k < h->count(); ++k)
        narrow_sum += h->sectionSize(k);
    // In a narrow window the columns keep the width they need instead of being squeezed, and the
    // list scrolls sideways.
    EXPECT_GT(narrow_sum, w.ui().tree->viewport()->width());
    EXPECT_TRUE(w.ui().tree->horizontalScrollBar()->maximum() > 0);
}

TEST_F(LiveGui, EveryControlHasAnAccessibleName) {
    LoopbackPortal portal;
    auto& m = make_monitor(portal);
    auto& w = open_and_refresh(m);
    for (const QWidget* c : w.findChildren<QWidget*>()) {
        // The four kinds of widget a user can operate here. The search goes through all
        // descendants, so a button inside another control needs a name as well.
        const bool control = qobject_cast<const QAbstractButton*>(c) ||
                             qobject_cast<const QLineEdit*>(c) ||
                             qobject_cast<const QComboBox*>(c) || qobject_cast<const QTreeView*>(c);
        if (control) {
            EXPECT_FALSE(c->accessibleName().isEmpty()) << c->metaObject()->className();
        }
    }
    // Showing it again brings the same window forward.
    m.show_live_tenders();
    // Comparing addresses shows that no second window was made for the same monitor.
    EXPECT_EQ(m.window(), &w);
}

TEST_F(LiveGui, StaysResponsiveWhileReadingFiveThousandTenders) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::ManyTenders});
    auto& m = make_monitor(portal);
    EventLoopMeter meter;
    // Started before the window opens, so building it, taking in the new list and fitting the
    // columns all count towards the longest busy stretch.
    meter.start();
    auto& w = open_and_refresh(m);
    settle(300);  // the column fit after the new list
    EXPECT_EQ(w.live_visible_records().size(), static_cast<std::size_t>(testing::MANY_TENDERS));
    // Typing into the search of a 5,000-row list.
    for (const char* typed : {"c", "ce", "cen", "centre b", "centre bc", ""}) {
        // Each text filters the whole list again, as typing does. The last one is empty and brings
        // back all rows for the check at the end.
        w.ui().search->setText(QString::fromLatin1(typed));
        settle(20);
    }
    settle(200);
    // Stopped before the loop over all records below, so the test's own work is not measured.
    meter.stop();
    RecordProperty("longest_busy_ms", static_cast<int>(meter.longest_busy_ms()));
    EXPECT_LT(meter.longest_busy_ms(), EventLoopMeter::limit_ms());
    // Hostile cells arrive as plain text.
    bool markup = false;
    for (const auto& r : w.live_visible_records())
        markup = markup || r.title.find("<script>alert(1)</script>") != std::string::npos;
    // The markup has to come through unchanged: neither stripped from the title nor turned into
    // something else on the way from page to record.
    EXPECT_TRUE(markup);
}

}  // namespace
}  // namespace ovn::live

// The tests need their own main because widgets require a QApplication that exists before the
// first test and lasts until the final one has ended.
int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the default has to be set before
    // that. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Tests close their windows and carry on. By default Qt asks the application to quit when the
    // last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
